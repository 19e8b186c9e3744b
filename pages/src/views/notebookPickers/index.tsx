// The notebook pickers and menus: importing this registers their two dialogs (each one's code
// loads the first time it is asked for), puts the notebook entries into the "Open a panel" menu
// and the context header's menu, and the context's notebooks into the header.
import { registerHeaderIndicator, registerHeaderMenuItems, type IndicatorProps } from "../contextPanel/headerSlots";
import { registerLazyDialog } from "../../frame/dialogs/lazyDialog";
import { ContextNotebooks } from "./ContextNotebooks";
import { addNewNotebookEntries, NewNotebookItems } from "./NewNotebookItems";

function HeaderNotebooks({ head, filter, onFilter }: IndicatorProps) {
  return <ContextNotebooks contextId={head.context.id} filter={filter} setFilter={onFilter} linkedThoughts={head.explorations ?? 0} />;
}

registerLazyDialog("notebook-picker", () => import("./NotebookPicker").then((m) => m.NotebookPicker));
registerLazyDialog("link-thought", () => import("./LinkThoughtDialog").then((m) => m.LinkThoughtDialog));
addNewNotebookEntries();
registerHeaderMenuItems("notebooks", NewNotebookItems);
registerHeaderIndicator(HeaderNotebooks);

export { ContextNotebooks, type ContextNotebooksProps } from "./ContextNotebooks";
export { NewNotebookItems } from "./NewNotebookItems";
export { createNotebook, openNotebook, revealLinkedThought, linkThoughtToNotebook } from "./notebookActions";
