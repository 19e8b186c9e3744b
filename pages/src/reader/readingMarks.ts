// Where Reader mode stands in a context shown in a panel: one mark per panel and context.
import { createStore } from "zustand/vanilla";

export interface ReadingMark {
  id: string;
  cursor: string | null;
}

interface ReadingMarksState {
  marks: Readonly<Record<string, ReadingMark>>;
}

const markKey = (panelId: string, contextId: string) => panelId + "|" + contextId;

/** The marks of every panel; observe it to follow changes. */
export const readingMarks = createStore<ReadingMarksState>(() => ({ marks: {} }));

export function readingMark(panelId: string, contextId: string): ReadingMark | undefined {
  return readingMarks.getState().marks[markKey(panelId, contextId)];
}

/** Replaces the mark when it differs; nothing changes (and no one is told) otherwise. */
export function setReadingMark(panelId: string, contextId: string, mark: ReadingMark): void {
  const key = markKey(panelId, contextId);
  const old = readingMarks.getState().marks[key];
  if (old && old.id === mark.id && old.cursor === mark.cursor) return;
  readingMarks.setState({ marks: { ...readingMarks.getState().marks, [key]: { id: mark.id, cursor: mark.cursor } } });
}
