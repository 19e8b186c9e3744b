// The context menu's way into converting the context into a notebook.
import { MenuItem } from "../../frame/controls";
import { uiStore } from "../../frame/ui/uiStore";

export function ConvertMenuItem({ head }: { head: { context: { id: string } } }) {
  return (
    <MenuItem onSelect={() => uiStore.getState().openDialog({ type: "convert", contextId: head.context.id })}>Convert to notebook…</MenuItem>
  );
}
