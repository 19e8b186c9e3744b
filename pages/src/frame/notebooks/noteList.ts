// A notebook's notes arrive as one flat list; these read it as a tree without asking the
// program: what sits under what, the rows the tree shows, where a note may move and the
// index a move sends. Plus the few labels the notebook views share.

export interface ListedNote {
  id: string;
  parent_id: string | null;
  position: number;
  title: string;
  body: string;
}

export interface NoteRow<N extends ListedNote = ListedNote> {
  note: N;
  depth: number;
  /** How many notes sit directly inside it. */
  children: number;
  /** It has notes inside and they are not folded away. */
  open: boolean;
}

/** Where a move puts a note: the new parent (null: the top level) and its place among the others there. */
export interface MoveTarget {
  parent: string | null;
  index: number;
}

export interface NotePlace<N extends ListedNote = ListedNote> {
  note: N;
  parent: string | null;
  level: N[];
  at: number;
}

/** A thought's notebook as the stream and the pickers list it. */
export interface NotebookRef {
  id: string;
  notes: number;
  title: string;
}

export const kUntitledNotebook = "Untitled notebook";
export const kUntitledNote = "Untitled";
const kNoteTitleLimit = 48;

// One pass over the list: each parent's notes in position order (a stable sort keeps ties in list order).
function levels<N extends ListedNote>(notes: readonly N[]): Map<string | null, N[]> {
  const ids = new Set(notes.map((n) => n.id));
  const byParent = new Map<string | null, N[]>();
  for (const note of notes) {
    const parent = note.parent_id !== null && ids.has(note.parent_id) ? note.parent_id : null;
    const level = byParent.get(parent);
    if (level) level.push(note);
    else byParent.set(parent, [note]);
  }
  for (const level of byParent.values()) level.sort((a, b) => a.position - b.position);
  return byParent;
}

/** The notes whose effective parent is `parent` (a parent not in the list counts as the top level). */
export function childNotes<N extends ListedNote>(notes: readonly N[], parent: string | null): N[] {
  return levels(notes).get(parent) ?? [];
}

const kNothingFolded: ReadonlySet<string> = new Set();

/** The rows the tree shows, depth first; a folded note's inner notes are left out, and a loop ends where it repeats. */
export function noteRows<N extends ListedNote>(notes: readonly N[], folded: ReadonlySet<string> = kNothingFolded): NoteRow<N>[] {
  const byParent = levels(notes);
  const rows: NoteRow<N>[] = [];
  const listed = new Set<string>();
  // An explicit stack: a deep tree must not run out of call stack.
  const stack: { note: N; depth: number }[] = [];
  const pushLevel = (parent: string | null, depth: number) => {
    const level = byParent.get(parent);
    if (!level) return;
    for (let i = level.length - 1; i >= 0; i--) stack.push({ note: level[i], depth });
  };
  pushLevel(null, 0);
  while (stack.length > 0) {
    const { note, depth } = stack.pop()!;
    if (listed.has(note.id)) continue;
    listed.add(note.id);
    const children = byParent.get(note.id)?.length ?? 0;
    const open = children > 0 && !folded.has(note.id);
    rows.push({ note, depth, children, open });
    if (open) pushLevel(note.id, depth + 1);
  }
  return rows;
}

/** The ids above a note, nearest first; stops at a missing note, a repeat or the note itself. */
export function noteAncestors(notes: readonly ListedNote[], id: string): string[] {
  const byId = new Map(notes.map((n) => [n.id, n]));
  const above: string[] = [];
  const seen = new Set<string>([id]);
  let parent = byId.get(id)?.parent_id ?? null;
  while (parent !== null && byId.has(parent) && !seen.has(parent)) {
    above.push(parent);
    seen.add(parent);
    parent = byId.get(parent)!.parent_id;
  }
  return above;
}

export function notePlace<N extends ListedNote>(notes: readonly N[], id: string): NotePlace<N> | null {
  const note = notes.find((n) => n.id === id);
  if (!note) return null;
  const parent = noteAncestors(notes, id)[0] ?? null;
  const level = childNotes(notes, parent);
  return { note, parent, level, at: level.findIndex((n) => n.id === id) };
}

/** One place up (step -1) or down (+1) in its level; null past either end. */
export function moveAmongSiblings(notes: readonly ListedNote[], id: string, step: number): MoveTarget | null {
  const place = notePlace(notes, id);
  if (!place) return null;
  const index = place.at + step;
  return index >= 0 && index < place.level.length ? { parent: place.parent, index } : null;
}

/** Inside the note just above on its level, as its last child; null for the first of a level. */
export function moveIntoNoteAbove(notes: readonly ListedNote[], id: string): MoveTarget | null {
  const place = notePlace(notes, id);
  if (!place || place.at <= 0) return null;
  const above = place.level[place.at - 1];
  return { parent: above.id, index: childNotes(notes, above.id).length };
}

/** Just after its former parent; null at the top level. */
export function moveOutALevel(notes: readonly ListedNote[], id: string): MoveTarget | null {
  const place = notePlace(notes, id);
  if (!place || place.parent === null) return null;
  const parentPlace = notePlace(notes, place.parent);
  if (!parentPlace) return null;
  return { parent: parentPlace.parent, index: parentPlace.at + 1 };
}

/** The rows a move may choose as the new parent: all but the note, its parent and everything inside it. */
export function moveTargets<N extends ListedNote>(notes: readonly N[], id: string): NoteRow<N>[] {
  const parent = notePlace(notes, id)?.parent ?? null;
  const rows = noteRows(notes);
  const inside = new Set<string>([id]);
  const result: NoteRow<N>[] = [];
  // Depth first: the notes inside the moved one follow it, deeper than it, until the depth comes back.
  let insideDepth = -1;
  for (const row of rows) {
    if (insideDepth >= 0 && row.depth > insideDepth) {
      inside.add(row.note.id);
      continue;
    }
    insideDepth = -1;
    if (row.note.id === id) {
      insideDepth = row.depth;
      continue;
    }
    if (row.note.id === parent) continue;
    result.push(row);
  }
  return result;
}

/** A text cut to `limit` characters, with "…" after a cut. */
export function cutText(text: string, limit: number): string {
  const chars = Array.from(text);
  return chars.length > limit ? chars.slice(0, limit).join("") + "…" : text;
}

// A leading Markdown marker with the space after it and an optional task box.
const kLeadingMarker = /^(?:#{1,6}|>|[-*+]|\d+[.)])(?:\s+|$)(?:\[[ xX]\](?:\s+|$))?/;
const kInlineMarks = /[*_`~]/g;

/** A note's name: its title, else its first text line without Markdown marks, else "Untitled". */
export function noteTitleOf(note: Pick<ListedNote, "title" | "body">): string {
  const title = note.title.trim();
  if (title !== "") return cutText(title, kNoteTitleLimit);
  // Line by line: a long body is not split whole for the one line it gives.
  const body = note.body;
  for (let start = 0; start <= body.length; ) {
    const end = body.indexOf("\n", start);
    const line = body.slice(start, end < 0 ? body.length : end);
    const text = line.trim().replace(kLeadingMarker, "").replace(kInlineMarks, "").trim();
    if (text !== "") return cutText(text, kNoteTitleLimit);
    if (end < 0) break;
    start = end + 1;
  }
  return kUntitledNote;
}

/** The first non-empty line, trimmed and cut to `limit` characters plus "…"; "" when there is none. */
export function firstLine(text: string, limit = 80): string {
  const line = text.split("\n").find((l) => l.trim() !== "");
  return line === undefined ? "" : cutText(line.trim(), limit);
}

// A count from a reply read loosely (a stream's notebook refs carry it untyped): anything else is 0.
const count = (n: unknown): number => (typeof n === "number" && Number.isFinite(n) ? n : 0);

export function noteCountLabel(n: unknown): string {
  const k = count(n);
  return k === 1 ? "1 note" : `${k} notes`;
}

/** The one notebook's note count, else how many notebooks there are. */
export function notebookCountLabel(refs: readonly { id: string; title: string; notes: unknown }[]): string {
  return refs.length === 1 ? noteCountLabel(refs[0].notes) : `${refs.length} notebooks`;
}

/** A text that changes whenever a thought's notebooks do. */
export function notebookRefsKey(refs: readonly NotebookRef[] | null | undefined): string {
  return JSON.stringify((refs ?? []).map((r) => [r.id, r.notes, r.title]));
}
