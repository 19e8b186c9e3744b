// The notebook pickers and menus: importing this registers their two dialogs and puts the
// notebook entries into the "Open a panel" menu.
import "./NotebookPicker";
import "./LinkThoughtDialog";
import "./notebookPanelStandIn";
import { addNewNotebookEntries } from "./NewNotebookItems";

addNewNotebookEntries();

export { ContextNotebooks, type ContextNotebooksProps } from "./ContextNotebooks";
export { NewNotebookItems } from "./NewNotebookItems";
export { createNotebook, openNotebook, revealLinkedThought, linkThoughtToNotebook } from "./notebookActions";
export { jumpRequests, type JumpRequest } from "./jumpRequests";
export { notebookFocusRequests } from "./notebookFocus";
