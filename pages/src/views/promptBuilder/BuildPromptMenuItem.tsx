// The context menu's way into picking thoughts for a prompt.
import { MenuItem } from "../../frame/controls";
import { promptSelection } from "./pagePromptSelection";

export function BuildPromptMenuItem({ head }: { head: { context: { id: string } } }) {
  return <MenuItem onSelect={() => promptSelection.startPromptSelection(head.context.id)}>Build prompt…</MenuItem>;
}
