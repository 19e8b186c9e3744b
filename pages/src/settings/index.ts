// The Settings dialog and the workspace shortcut table. Importing this module
// registers the dialog for requests of type "settings".
import { registerDialog } from "../dialogs/dialogRegistry";
import { SettingsDialog } from "./SettingsDialog";

registerDialog("settings", SettingsDialog);

export { SettingsDialog, type SettingsDialogProps } from "./SettingsDialog";
export { TutorialSettings, type TutorialSettingsProps } from "./TutorialSettings";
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
export { createWrapStore, kWrapKey, useWrap, wrapStore, type WrapState, type WrapStore } from "./wrapStore";
export { type SettingsView, type TrashItem, type VaultFacts } from "./settingsTypes";
export { createTutorialActions, kTutorialOfferKey, type TutorialActions } from "./tutorialActions";
