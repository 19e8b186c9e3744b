// Reader mode of a panel's stream, which the stream's rows follow, and its dialog.
import type { LazyDialogs } from "../../frame/dialogs/lazyDialog";

export { useAddRequest } from "./addRequests";
export { kUnsavedEditNotice, kUnsentTextNotice, ReaderModeContext, useEscapeTwice } from "./readerModeContext";
export { typeQueue, useReaderController, useReaderOn, withExpectedShapes } from "./useReaderController";

export const readerDialogs: LazyDialogs = {
  "delete-thought": () => import("./DeleteThoughtDialog").then((m) => m.DeleteThoughtDialog),
};
