// The notebook panel type.
export { notebookPanelType } from "./notebookPanelType";
