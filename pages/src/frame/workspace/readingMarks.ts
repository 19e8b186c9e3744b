// Where Reader mode stands in a context shown in a panel: one mark per panel and context.
import { createStore } from "zustand/vanilla";

export interface ReadingMark {
  id: string;
  cursor: string | null;
}

interface ReadingMarksState {
  marks: Readonly<Record<string, ReadingMark>>;
}

export const kReadingMarksKept = 400;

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
  // Insertion order is the age: a rewritten mark moves to the end, the oldest go first.
  const marks: Record<string, ReadingMark> = { ...readingMarks.getState().marks };
  delete marks[key];
  marks[key] = { id: mark.id, cursor: mark.cursor };
  const keys = Object.keys(marks);
  for (let i = 0; i < keys.length - kReadingMarksKept; i++) delete marks[keys[i]];
  readingMarks.setState({ marks });
}

export function clearReadingMark(panelId: string, contextId: string): void {
  const key = markKey(panelId, contextId);
  if (!(key in readingMarks.getState().marks)) return;
  const marks: Record<string, ReadingMark> = { ...readingMarks.getState().marks };
  delete marks[key];
  readingMarks.setState({ marks });
}
