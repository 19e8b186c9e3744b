// The Settings dialog and the workspace shortcut table. The dialog's own code loads the
// first time it opens, so the page's first frame waits for none of it.
import type { LazyDialogs } from "../../frame/dialogs/lazyDialog";

export const settingsDialogs: LazyDialogs = {
  settings: () => import("./SettingsDialog").then((m) => m.SettingsDialog),
};

export type { SettingsDialogProps } from "./SettingsDialog";
export type { TutorialSettingsProps } from "./TutorialSettings";
export {
  appShortcuts,
  defaultShortcuts,
  isShortcutId,
  reservedKeys,
  shortcutById,
  takenKeys,
  type AppShortcut,
  type ShortcutId,
  type ShortcutKeys,
  type ShortcutScope,
} from "./appShortcuts";
export { globalKeyTextOf, keyPartOf, keyParts, keyTextOf, shownKeyCaps, type KeyPress } from "./keyText";
export { checkShortcut, keptChanges } from "./shortcutChecks";
export { createShortcutStore, effectiveShortcuts, kShortcutsKey, shortcutStore, useShortcutStore, type ShortcutState, type ShortcutStore } from "./shortcutStore";
export { actionForKey, registerShortcutHandler, shortcutHandlerOf, type ShortcutHandler } from "./shortcutDispatch";
export { dispatchRegisteredShortcut } from "./registeredShortcuts";
export { createWrapStore, kWrapKey, useWrap, wrapStore, type WrapState, type WrapStore } from "./wrapStore";
export { type SettingsView, type TrashItem, type VaultFacts } from "./settingsTypes";
export { createTutorialActions, kTutorialOfferKey, type TutorialActions } from "./tutorialActions";
export { describeReach } from "./aiSettingsModel";
export { registerReadFromFirstChapter } from "./tutorialGuideLink";
