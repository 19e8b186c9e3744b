// The notebook pickers and menus: their two dialogs (each one's code loads the first time it is
// asked for), the notebook entries of the "Open a panel" menu and of the context header's menu,
// and the context's notebooks in the header, all registered by the root.
import type { LazyDialogs } from "../../frame/dialogs/lazyDialog";

export const notebookPickerDialogs: LazyDialogs = {
  "notebook-picker": () => import("./NotebookPicker").then((m) => m.NotebookPicker),
  "link-thought": () => import("./LinkThoughtDialog").then((m) => m.LinkThoughtDialog),
};

export { ContextNotebooks, type ContextNotebooksProps } from "./ContextNotebooks";
export { addNewNotebookEntries, NewNotebookItems } from "./NewNotebookItems";
export { createNotebook, openNotebook, revealLinkedThought, linkThoughtToNotebook } from "./notebookActions";
export { notebookTitleOrUntitled } from "./notebookLabels";
export type { NotebookListItem } from "./pickerRules";
export { NotebookButton, NotebooksChip, ThoughtNotebookItems } from "./ThoughtNotebooksMenu";
