// The notebook pickers and menus: importing this registers their two dialogs, puts the notebook
// entries into the "Open a panel" menu and the context header's menu, and the context's
// notebooks into the header.
import "./NotebookPicker";
import "./LinkThoughtDialog";
import { registerHeaderIndicator, registerHeaderMenuItems, type IndicatorProps } from "../contextPanel/headerSlots";
import { ContextNotebooks } from "./ContextNotebooks";
import { addNewNotebookEntries, NewNotebookItems } from "./NewNotebookItems";

function HeaderNotebooks({ head, filter, onFilter }: IndicatorProps) {
  return <ContextNotebooks contextId={head.context.id} filter={filter} setFilter={onFilter} linkedThoughts={head.explorations ?? 0} />;
}

addNewNotebookEntries();
registerHeaderMenuItems("notebooks", NewNotebookItems);
registerHeaderIndicator(HeaderNotebooks);

export { ContextNotebooks, type ContextNotebooksProps } from "./ContextNotebooks";
export { NewNotebookItems } from "./NewNotebookItems";
export { createNotebook, openNotebook, revealLinkedThought, linkThoughtToNotebook } from "./notebookActions";
