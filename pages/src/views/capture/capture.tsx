import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "../../frame/styles/shared.css";
import { applyAppearanceWhenShown, kBarShownEvent } from "../../frame/appearance/barShown";
import { applyAppearance } from "../../frame/appearance/shared";
import { browserStorage } from "../../frame/appearance/pageStorage";
import { checkTutorialStorage } from "../../frame/app/tutorialStorage";
import { CommandClient } from "../../frame/commands/commandClient";
import { attachPastedImages } from "../../frame/shared/pastedImages";
import { isTutorial, listen } from "../../frame/bridge/bridge";
import { createBarStore, type BarShownPayload, type BarStore } from "./barStore";
import { CaptureBar } from "./CaptureBar";
import { browserRecorderEnv, VoiceRecorder } from "./VoiceRecorder";

function startBar(): BarStore {
  let store: BarStore | null = null;
  const setSticky = (sticky: boolean) => void CommandClient.ui.setCaptureSticky(sticky).catch(() => {});
  const recorder = new VoiceRecorder(browserRecorderEnv(), (view) => store?.getState().recorderChanged(view), setSticky);
  store = createBarStore({
    storage: browserStorage(),
    contextList: () => CommandClient.context.list({}),
    search: (query, limit) => CommandClient.search(query, limit),
    blobPut: (bytes) => CommandClient.blob.put(bytes),
    entryAdd: (input) => CommandClient.entry.add(input),
    captureCreate: (input) => CommandClient.capture.create(input),
    attachImages: (contextId, files) => attachPastedImages(contextId, files),
    contextSwitch: (id) => CommandClient.context.switch(id),
    createAndSwitch: (title) => CommandClient.context.createAndSwitch(title),
    checkpointCreate: (contextId, note) => CommandClient.checkpoint.create(contextId, "manual", note),
    hide: () => CommandClient.ui.hideCapture(),
    resize: (height) => CommandClient.ui.resizeCapture(height),
    recorder,
    later: (ms, run) => {
      const id = setTimeout(run, ms);
      return () => clearTimeout(id);
    },
  });
  return store;
}

applyAppearance();
// A tutorial sharing the user's storage draws nothing at all here.
if (!checkTutorialStorage(window)) {
  const store = startBar();
  // The shell says whether it runs the tutorial; the bar needs nothing else of the environment.
  store.setState({ tutorial: isTutorial() });
  // Each showing first applies the appearance chosen meanwhile, then resets the bar.
  applyAppearanceWhenShown(() => applyAppearance());
  try {
    listen<BarShownPayload>(kBarShownEvent, (payload) => store.getState().show(payload ?? {}));
  } catch {
    // Without a shell the bar is never shown; it still draws.
  }
  void store.getState().refresh();
  createRoot(document.getElementById("root")!).render(
    <StrictMode>
      <CaptureBar store={store} />
    </StrictMode>,
  );
}
