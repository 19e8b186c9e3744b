// The notebook panel type.
export { notebookPanelType } from "./notebookPanelType";
export { openSource, SourceLinks, sourceLabel, sourcesSummary, type SourceView } from "./NoteSources";
