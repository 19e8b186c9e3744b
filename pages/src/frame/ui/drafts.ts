// Composer drafts in page storage: {"mor":1,"text":...,"mark":...}, or plain text from before marks.
import { browserStorage, type PageStorage } from "../appearance/pageStorage";
import { isThoughtMark, type MarkedText } from "./marks";

export type ComposerDraft = MarkedText;

const kTag = '{"mor":1';

const empty = (): ComposerDraft => ({ text: "", mark: null });

export function readDraft(key: string, storage: PageStorage | undefined = browserStorage()): ComposerDraft {
  try {
    const raw = storage?.getItem(key);
    if (!raw) return empty();
    if (!raw.startsWith(kTag)) return { text: raw, mark: null };
    const parsed = JSON.parse(raw) as { text?: unknown; mark?: unknown };
    return {
      text: typeof parsed.text === "string" ? parsed.text : "",
      mark: isThoughtMark(parsed.mark) ? parsed.mark : null,
    };
  } catch {
    return empty();
  }
}

export function writeDraft(key: string, draft: ComposerDraft, storage: PageStorage | undefined = browserStorage()): void {
  try {
    if (draft.text || draft.mark) storage?.setItem(key, JSON.stringify({ mor: 1, text: draft.text, mark: draft.mark }));
    else storage?.removeItem(key);
  } catch {
    // Storage refused; the draft just isn't kept.
  }
}
