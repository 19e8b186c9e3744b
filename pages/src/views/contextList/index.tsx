// The context list of the Working view; the start view a context panel shows while no context
// is open, and the preview line the Archive shows of a context too.
import { ContextListFrame } from "./ContextListFrame";
import { ContextTree } from "./ContextTree";

export { StartView } from "./StartView";
export { contextPreview } from "./treeModel";

export function ContextList() {
  return (
    <ContextListFrame>
      <ContextTree />
    </ContextListFrame>
  );
}
