import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "../shared/base.css";

// A stand-in until the capture bar itself is built.
function CaptureBar() {
  return (
    <main style={{ padding: "1rem" }}>
      <h1>Command bar</h1>
    </main>
  );
}

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <CaptureBar />
  </StrictMode>,
);
