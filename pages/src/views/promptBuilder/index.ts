// The prompt builder: picking thoughts of a context, and turning them into a prompt to copy.
import type { LazyDialogs } from "../../frame/dialogs/lazyDialog";

export const promptBuilderDialogs: LazyDialogs = {
  "build-prompt": () => import("./BuildPromptDialog").then((m) => m.BuildPromptDialog),
};

export { BuildPromptMenuItem } from "./BuildPromptMenuItem";
export { promptSelection, usePromptSelection } from "./pagePromptSelection";
export { PromptBar } from "./PromptBar";
export { PromptSelectToggle, useSelectingIn } from "./PromptSelectToggle";
export {
  actionsAreDefault,
  isOffered,
  kDefaultInstruction,
  kPromptSettingsKey,
  promptSettingsStore,
  restoringChanges,
  usePromptSettings,
  type PromptAction,
  type PromptSettingsStore,
} from "./promptSettings";
export { visibleThoughtIds } from "./visibleThoughts";
