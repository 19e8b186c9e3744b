// Carrying an unsent draft along when the composer moves from one context to another.
import type { ComposerDraft } from "../ui/drafts";

export const kDraftKeyPrefix = "mor.note.";

export const kMergedDraftNotice = "This context had an unsent draft of its own: it is kept below what you were writing.";

export const draftKey = (contextId: string) => kDraftKeyPrefix + contextId;

const emptyDraft = (): ComposerDraft => ({ text: "", mark: null });

export interface MergedDrafts {
  from: ComposerDraft;
  to: ComposerDraft;
  merged: boolean;
}

export function mergeComposerDrafts(from: ComposerDraft, to: ComposerDraft): MergedDrafts {
  if (!from.text && !from.mark) return { from, to, merged: false };
  const mark = from.mark ?? to.mark;
  if (!to.text || to.text === from.text) return { from: emptyDraft(), to: { text: from.text, mark }, merged: false };
  return { from: emptyDraft(), to: { text: from.text + "\n\n" + to.text, mark }, merged: true };
}
