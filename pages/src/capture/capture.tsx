import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "../styles/shared.css";
import { applyAppearanceWhenShown } from "../appearance/barShown";
import { applyAppearance } from "../appearance/shared";
import { checkTutorialStorage } from "../app/tutorialStorage";

// A stand-in until the capture bar itself is built.
function CaptureBar() {
  return (
    <main style={{ padding: "1rem" }}>
      <h1>Command bar</h1>
    </main>
  );
}

applyAppearance();
// A tutorial sharing the user's storage draws nothing at all here.
if (!checkTutorialStorage(window)) {
  applyAppearanceWhenShown(() => applyAppearance());
  createRoot(document.getElementById("root")!).render(
    <StrictMode>
      <CaptureBar />
    </StrictMode>,
  );
}
