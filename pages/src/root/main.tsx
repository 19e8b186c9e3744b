import { StrictMode } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import "../frame/styles/shared.css";
import "../frame/styles/main.css";
// The theme is settled before the text size is applied.
import { applyAppearance } from "../frame/appearance/shared";
import { reapplyZoom } from "../frame/appearance/mainPage";
import { checkTutorialStorage, TutorialStorageScreen } from "../frame/app/tutorialStorage";
import { App } from "./App";
import { reportFirstView } from "./firstView";
import { preloadMarkdownOnFirstActivity } from "../views/streamView";
import { layoutPanelIds } from "../frame/workspace/validateWorkspace";
import { loadWorkspaceStore } from "../frame/workspace/workspaceController";

const root = document.getElementById("root")!;
applyAppearance();
reapplyZoom();
if (checkTutorialStorage(window)) {
  TutorialStorageScreen(root);
  reportFirstView();
} else {
  // Every panel type has registered by now; the dock is drawn from what was saved.
  loadWorkspaceStore(layoutPanelIds);
  // Rendered at once, with the dock's effects: the first frame the page draws holds the
  // first view, not a frame of the empty window before it.
  const appRoot = createRoot(root);
  flushSync(() =>
    appRoot.render(
      <StrictMode>
        <App />
      </StrictMode>,
    ),
  );
  preloadMarkdownOnFirstActivity();
}
