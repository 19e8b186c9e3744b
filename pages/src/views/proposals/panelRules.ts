// What the proposal panel shows of a proposal, and in which state it may be changed.
import type { GenerationView } from "./generationView";
import { savedLabel } from "./proposalLists";
import type { ProposalContext } from "./proposalTypes";

export const kProposalLabel = "Proposal";
const kTitleKept = 33;
const kTitleWhole = 34;

/** The tab's title: "Proposal: " and the title, cut to 33 characters and "…" beyond 34. */
export function proposalTabTitle(title: string | undefined): string {
  if (title === undefined || title === "") return kProposalLabel;
  const chars = [...title];
  const shown = chars.length > kTitleWhole ? `${chars.slice(0, kTitleKept).join("")}…` : title;
  return `${kProposalLabel}: ${shown}`;
}

export const shownTitle = (view: Pick<GenerationView, "title" | "edited_title">) => view.edited_title ?? view.title;

export function isArchived(view: GenerationView): boolean {
  return view.proposal?.archived === true;
}

export function isReadOnly(view: GenerationView | null): boolean {
  return view === null || view.status !== "review" || isArchived(view);
}

export const countToSave = (view: GenerationView) => view.sections.filter((s) => s.included && !s.stale).length;

/** Review, and at least one section included and not stale. */
export function canApproveDraft(view: GenerationView): boolean {
  return view.status === "review" && countToSave(view) > 0;
}

export function toSaveLine(view: GenerationView): string {
  const n = view.sections.length;
  return `${countToSave(view)} of ${n} note${n === 1 ? "" : "s"} will be saved`;
}

export function fromLine(view: GenerationView): string {
  const client = view.proposal?.client ?? view.proposed_by ?? "";
  return `From ${client}, an AI app you allowed to propose notes · ${view.updates ? "changes to a notebook" : "a new notebook"}`;
}

export const kSavedNote =
  "Saved as a notebook. This is the record of what was proposed and what you decided, linked to the notebook; find the notebook under the Notebooks of its contexts.";
export const kArchivedNote = "Archived: you can read it, and bring it back to change or save it.";
export const kReviewNote =
  "Awaiting your review. Read it, edit or arrange the notes, leave out what you do not want, then save it as a notebook; or leave it for later: it stays in every context it draws on until you save, archive or delete it.";

export function noteBoxText(view: GenerationView | null): string {
  if (view && isReadOnly(view) && savedLabel(view.status)) return kSavedNote;
  if (view && isArchived(view)) return kArchivedNote;
  return kReviewNote;
}

/** Why a context that is not live cannot be opened, or nothing for a live one. */
export function unopenableContextNotice(context: ProposalContext): string | null {
  if (context.state === "deleted") return `“${context.title}” is deleted. Restore it from Recently deleted, in Settings to open it.`;
  if (context.state === "archived") return `“${context.title}” is in the Archive. Restore it to open it.`;
  return null;
}

export const kNewNotebookSaved =
  "Saved as a notebook. It is under the Notebooks of its contexts: add it to Knowledge, or archive it, from there.";
export const kNotebookUpdated = "The notebook was updated.";
export const kDeleted = "Proposal deleted. Notebooks already made, and your contexts, are untouched.";
export const kDeleteQuestion =
  "Delete this proposal? Its notes are not saved anywhere. Notebooks already made, and your contexts, are not touched.";
