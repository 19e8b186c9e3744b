// The context list of the Working view, with the dialogs its rows open.
import "../folderDialogs";
import { ContextListFrame } from "./ContextListFrame";
import { ContextTree } from "./ContextTree";

export function ContextList() {
  return (
    <ContextListFrame>
      <ContextTree />
    </ContextListFrame>
  );
}
