// The note editor's Markdown keys as pure text changes: each helper reads the text area's value
// and selection and gives the edit to make, or null when the key should do what it always does.

/** Replace from..to with `insert`, then select selStart..selEnd. */
export interface TextEdit {
  from: number;
  to: number;
  insert: string;
  selStart: number;
  selEnd: number;
}

// Indentation, bullet or number, the spacing after it, an optional task box with its spacing.
const kListLine = /^([ \t]*)([-*+]|\d{1,9}[.)])([ \t]+)(\[[ xX]\](?:[ \t]+|$))?/;
const kQuoteLine = /^[ \t]*(?:> ?)+/;
const kFenceLine = /^ {0,3}(`{3}|~{3})/;
const kTaskBox = /\[([ xX])\]/;

interface Lines {
  /** Where the first selected line starts and the last one ends. */
  from: number;
  to: number;
  lines: string[];
}

function lineStartAt(value: string, at: number): number {
  return value.lastIndexOf("\n", at - 1) + 1;
}

function lineEndAt(value: string, at: number): number {
  const end = value.indexOf("\n", at);
  return end < 0 ? value.length : end;
}

/** Whether the line holding `at` lies inside a fenced code block opened on an earlier line. */
function inCodeFence(value: string, at: number): boolean {
  const before = value.slice(0, lineStartAt(value, at));
  let open: string | null = null;
  for (const line of before.split("\n")) {
    const fence = kFenceLine.exec(line);
    if (!fence) continue;
    if (open === null) open = fence[1];
    else if (fence[1] === open) open = null;
  }
  return open !== null;
}

/** The selected lines; a selection ending just after a line break leaves the next line out. */
function selectedLines(value: string, start: number, end: number): Lines {
  const last = end > start && value[end - 1] === "\n" ? end - 1 : end;
  const from = lineStartAt(value, start);
  const to = lineEndAt(value, Math.max(last, from));
  return { from, to, lines: value.slice(from, to).split("\n") };
}

function markerWidth(match: RegExpExecArray): number {
  return match[2].length;
}

function nextBullet(bullet: string): string {
  const number = /^(\d+)([.)])$/.exec(bullet);
  return number ? `${Number(number[1]) + 1}${number[2]}` : bullet;
}

export function continueListOnEnter(value: string, start: number, end: number): TextEdit | null {
  if (start !== end || inCodeFence(value, start)) return null;
  const lineStart = lineStartAt(value, start);
  const lineEnd = lineEndAt(value, start);
  const line = value.slice(lineStart, lineEnd);
  const caret = start - lineStart;

  const list = kListLine.exec(line);
  if (list) {
    const whole = list[0];
    if (caret < whole.length) return null;
    if (line.slice(whole.length).trim() === "") {
      // An empty item: one level out when it is indented enough, else the list ends here.
      const width = markerWidth(list) + list[3].length;
      const replaced = list[1].length >= width ? whole.slice(width) : "";
      const at = lineStart + replaced.length;
      return { from: lineStart, to: lineEnd, insert: replaced, selStart: at, selEnd: at };
    }
    const insert = `\n${list[1]}${nextBullet(list[2])}${list[3]}${list[4] ? "[ ] " : ""}`;
    const at = start + insert.length;
    return { from: start, to: start, insert, selStart: at, selEnd: at };
  }

  const quote = kQuoteLine.exec(line);
  if (quote && caret >= quote[0].length) {
    if (line.slice(quote[0].length).trim() === "")
      return { from: lineStart, to: lineEnd, insert: "", selStart: lineStart, selEnd: lineStart };
    const marks = quote[0].endsWith(" ") ? quote[0] : `${quote[0]} `;
    const insert = `\n${marks}`;
    const at = start + insert.length;
    return { from: start, to: start, insert, selStart: at, selEnd: at };
  }
  return null;
}

/** The edit that turns the selected lines into `changed`, moving the selection by the changes made. */
function linesEdit(selection: Lines, changed: string[], start: number, end: number): TextEdit | null {
  const insert = changed.join("\n");
  const before = selection.lines.join("\n");
  if (insert === before) return null;
  const first = changed[0].length - selection.lines[0].length;
  const whole = insert.length - before.length;
  const selStart = Math.max(selection.from, start + first);
  const selEnd = start === end ? selStart : Math.max(selStart, end + whole);
  return { from: selection.from, to: selection.to, insert, selStart, selEnd };
}

export function toggleTasks(value: string, start: number, end: number): TextEdit | null {
  if (inCodeFence(value, start)) return null;
  const selection = selectedLines(value, start, end);
  const several = selection.lines.length > 1;
  const matches = selection.lines.map((line) => kListLine.exec(line));
  const anyOpen = matches.some((m) => m?.[4]?.startsWith("[ ]"));
  const box = anyOpen ? "[x]" : "[ ]";
  const changed = selection.lines.map((line, i) => {
    const list = matches[i];
    if (list?.[4]) return line.slice(0, list[0].length).replace(kTaskBox, box) + line.slice(list[0].length);
    if (list) return `${list[0]}[ ] ${line.slice(list[0].length)}`;
    if (line.trim() === "" && several) return line;
    const indent = /^[ \t]*/.exec(line)![0];
    return `${indent}- [ ] ${line.slice(indent.length)}`;
  });
  return linesEdit(selection, changed, start, end);
}

export function indentListLines(value: string, start: number, end: number, outdent: boolean): TextEdit | null {
  const selection = selectedLines(value, start, end);
  const fenced = inCodeFence(value, start);
  const steps = selection.lines.map((line) => {
    if (fenced) return 2;
    const list = kListLine.exec(line);
    return list ? markerWidth(list) + 1 : 0;
  });
  if (steps.every((s) => s === 0)) return null;
  const changed = selection.lines.map((line, i) => {
    const step = steps[i];
    if (step === 0) return line;
    if (!outdent) return " ".repeat(step) + line;
    const leading = /^[ \t]*/.exec(line)![0].length;
    return line.slice(Math.min(step, leading));
  });
  return linesEdit(selection, changed, start, end);
}

export function toggleEmphasis(value: string, start: number, end: number, marker: string): TextEdit | null {
  const m = marker.length;
  const selected = value.slice(start, end);
  if (start >= m && value.slice(start - m, start) === marker && value.slice(end, end + m) === marker)
    return { from: start - m, to: end + m, insert: selected, selStart: start - m, selEnd: end - m };
  if (selected.length >= 2 * m && selected.startsWith(marker) && selected.endsWith(marker)) {
    const inner = selected.slice(m, selected.length - m);
    return { from: start, to: end, insert: inner, selStart: start, selEnd: start + inner.length };
  }
  if (start === end) return { from: start, to: end, insert: marker + marker, selStart: start + m, selEnd: start + m };
  const inner = selected.trim();
  if (inner === "") return null;
  const from = start + selected.indexOf(inner);
  const to = from + inner.length;
  return { from, to, insert: marker + inner + marker, selStart: from + m, selEnd: to + m };
}

/** Makes the edit through the browser's own editing, so that undo takes it back; plain replacement where that is refused. */
export function applyTextEdit(area: HTMLTextAreaElement, edit: TextEdit): void {
  area.focus({ preventScroll: true });
  area.setSelectionRange(edit.from, edit.to);
  let done = false;
  try {
    if (edit.insert !== "") done = document.execCommand("insertText", false, edit.insert);
    else if (edit.from !== edit.to) done = document.execCommand("delete", false);
    else done = true;
  } catch {
    done = false;
  }
  if (!done) {
    area.setRangeText(edit.insert, edit.from, edit.to, "end");
    area.dispatchEvent(new Event("input", { bubbles: true }));
  }
  area.setSelectionRange(edit.selStart, edit.selEnd);
}

export interface EditorKey {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

/** The edit a key asks for in the note editor, or null when the key keeps its usual meaning. */
export function editForKey(key: EditorKey, value: string, start: number, end: number): TextEdit | null {
  const mod = key.ctrlKey || key.metaKey;
  const lower = key.key.toLowerCase();
  if (mod && !key.altKey && !key.shiftKey && lower === "b") return toggleEmphasis(value, start, end, "**");
  if (mod && !key.altKey && !key.shiftKey && lower === "i") return toggleEmphasis(value, start, end, "_");
  if (mod && key.key === "Enter") return toggleTasks(value, start, end);
  if (!mod && !key.shiftKey && !key.altKey && key.key === "Enter") return continueListOnEnter(value, start, end);
  if (!key.ctrlKey && !key.altKey && key.key === "Tab") return indentListLines(value, start, end, key.shiftKey);
  return null;
}
