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
export { ContextPickerDialog, type ContextPickerDialogProps } from "./ContextPickerDialog";
export { FileCaptureDialog, MoveNoteDialog, registerOpenBesideDialog } from "./pickerRequests";
export { ConnectDialog, type ConnectDialogProps } from "./ConnectDialog";
