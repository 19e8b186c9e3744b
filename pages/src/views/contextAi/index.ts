// AI per context: the store of what the pages know of AI, the context's AI dialog, and the
// header's item and loader that the root registers.
import type { LazyDialogs } from "../../frame/dialogs/lazyDialog";

export const contextAiDialogs: LazyDialogs = {
  "context-ai": () => import("./ContextAiDialog").then((m) => m.ContextAiDialog),
};

export {
  aiSettingsStore,
  createAiSettingsStore,
  kAiConnectionKey,
  loadContextAiSetting,
  readRememberedConnection,
  rememberConnection,
  useAiSettings,
  type AiSettingsState,
  type AiSettingsStore,
} from "./aiSettingsStore";
export type { AiGrant, AiSetting, AiSettingsView, ConnectionView, KeyView, ModelInfo, ProviderView, Reach } from "./aiTypes";
export { ContextAiLoader, ContextAiMenuItem } from "./ContextAiMenuItem";
