// The words of a context's notebooks list in its panel header.
import { noteCountLabel, notebookTitleOrUntitled } from "./notebookLabels";

export interface NotebookSummary {
  id: string;
  title: string;
  notes: number;
  updated_at: number;
  also_from: string[];
  in_knowledge: boolean;
}

export const kNotebooksToggleTip = "Notebooks this context feeds: saved structured documents";
export const kNoNotebookFeeds = "No notebook feeds this context now.";
export const kRemoveFromKnowledgeTip =
  "Stop searching it as Knowledge. The notebook stays here, with its contexts, and nothing in it is deleted.";
export const kAddToKnowledgeTip =
  "Search it with the rest of Knowledge, and let the AI apps you allowed read it. It stays here, with its contexts.";
export const kLinkedFilterLabel = "Thoughts linked to notebooks";

/** Whether the header shows the notebooks part at all. */
export function contextNotebooksShown(list: readonly NotebookSummary[], linkedThoughts: number, filterOn: boolean): boolean {
  return list.length > 0 || linkedThoughts > 0 || filterOn;
}

export function notebookSummaryLine(n: NotebookSummary): string {
  const also = n.also_from.length > 0 ? ` · also from ${n.also_from.join(", ")}` : "";
  return noteCountLabel(n.notes) + also;
}

export function knowledgeFiledNotice(title: string, inKnowledge: boolean): string {
  const name = notebookTitleOrUntitled(title);
  return inKnowledge ? `“${name}” is in Knowledge.` : `“${name}” is out of Knowledge. It stays with its contexts.`;
}

export function linkedFilterTip(count: number): string {
  return count === 1
    ? "Show only the 1 thought linked to a notebook"
    : `Show only the ${count} thoughts linked to notebooks`;
}
