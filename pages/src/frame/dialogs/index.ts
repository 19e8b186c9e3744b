export { DialogHost, type DialogHostProps } from "./DialogHost";
export { createDialogRegistry, dialogRegistry, registerDialog, type DialogComponent, type DialogRegistry } from "./dialogRegistry";
export {
  dialogIdentity,
  type CaptureTaskView,
  type DialogFields,
  type DialogFieldsByType,
  type DialogRequest,
  type DialogRequestOf,
  type DialogType,
} from "./dialogRequest";
export { registerOpenBesideDialog } from "./hostDialogs";
export { loadLazyDialogs, registerLazyDialog, registerLazyDialogs, type LazyDialogs } from "./lazyDialog";
