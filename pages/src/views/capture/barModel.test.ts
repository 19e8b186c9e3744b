import { describe, expect, it } from "vitest";
import {
  defaultDestination,
  destinationRows,
  durationText,
  pickerSelection,
  reconcileChoice,
  restoredText,
  savedSnippet,
  saveRequest,
  shownDestination,
  switchRows,
  type BarContext,
} from "./barModel";

const ctx = (id: string, title: string, extra: Partial<BarContext> = {}): BarContext => ({ id, title, ...extra });
const kiln = ctx("c1", "Kiln repairs");
const glaze = ctx("c2", "Glaze tests");
const shop = ctx("c3", "Studio shop");
const active = { id: "c2", title: "Glaze tests" };

describe("where a capture goes", () => {
  it.each([
    { name: "the composer's context when it is listed", composer: "c3", chosen: null, out: "c3" },
    { name: "the active context when the composer's is not listed", composer: "gone", chosen: null, out: "c2" },
    { name: "the active context without a composer", composer: null, chosen: null, out: "c2" },
    { name: "a chosen context before both", composer: "c3", chosen: { id: "c1", title: "Kiln repairs" }, out: "c1" },
    { name: "a vanished choice is dropped for the default", composer: "c3", chosen: { id: "c9", title: "Old" }, out: "c3" },
  ])("$name", ({ composer, chosen, out }) => {
    expect(shownDestination(chosen, [kiln, glaze, shop], composer, active)?.id).toBe(out);
  });

  it("is nowhere without a choice, a listed composer or an active context", () => {
    expect(defaultDestination([kiln], "c9", null)).toBeNull();
  });

  it("keeps a choice's new title, drops a vanished one and keeps any against an empty list", () => {
    const chosen = { id: "c1", title: "Kiln" };
    expect(reconcileChoice(chosen, [kiln])).toEqual({ id: "c1", title: "Kiln repairs" });
    expect(reconcileChoice(chosen, [glaze])).toBeNull();
    expect(reconcileChoice(chosen, [])).toBe(chosen);
    const same = { id: "c1", title: "Kiln repairs" };
    expect(reconcileChoice(same, [kiln])).toBe(same);
  });
});

describe("the save request", () => {
  const recording = { sha256: "ab".repeat(32), mime: "audio/webm;codecs=opus", ms: 1234.6 };
  const audio = { audio_sha256: recording.sha256, audio_mime: recording.mime, audio_ms: 1235 };
  const dest = { id: "c1", title: "Kiln repairs" };

  it.each([
    {
      row: "recording with text, into a context: filed at once, during the active context",
      input: { text: "  fix the door ", mark: "action" as const, recording, destination: dest, activeId: "c2" },
      out: {
        command: "capture_create",
        input: { text: "  fix the door ", source: "hotkey", ...audio, context_id: "c1", kind: "action", during_context_id: "c2" },
        where: "Kiln repairs",
      },
    },
    {
      row: "recording with text, without an active context: no during_context_id",
      input: { text: "fix", mark: null, recording, destination: dest, activeId: null },
      out: {
        command: "capture_create",
        input: { text: "fix", source: "hotkey", ...audio, context_id: "c1", kind: "thought" },
        where: "Kiln repairs",
      },
    },
    {
      row: "recording with blank text, into a context: an Inbox voice note",
      input: { text: "  ", mark: "question" as const, recording, destination: dest, activeId: "c2" },
      out: { command: "capture_create", input: { text: "  ", source: "hotkey", ...audio }, where: "Inbox (add its text to file it)" },
    },
    {
      row: "recording to the Inbox: no mark",
      input: { text: "door", mark: "fact" as const, recording, destination: null, activeId: "c2" },
      out: { command: "capture_create", input: { text: "door", source: "hotkey", ...audio }, where: "Inbox" },
    },
    {
      row: "typed text into a context: a thought of the mark's kind",
      input: { text: "Which cone? ", mark: "question" as const, recording: null, destination: dest, activeId: null },
      out: { command: "entry_add", input: { context_id: "c1", kind: "question", body: "Which cone? " }, where: "Kiln repairs" },
    },
    {
      row: "typed text without a mark into a context: a thought",
      input: { text: "note", mark: null, recording: null, destination: dest, activeId: null },
      out: { command: "entry_add", input: { context_id: "c1", kind: "thought", body: "note" }, where: "Kiln repairs" },
    },
    {
      row: "typed text to the Inbox: the mark's prefix put back",
      input: { text: "buy clay", mark: "action" as const, recording: null, destination: null, activeId: "c2" },
      out: { command: "capture_create", input: { text: "[] buy clay", source: "hotkey" }, where: "Inbox" },
    },
    {
      row: "typed text to the Inbox without a mark",
      input: { text: "buy clay", mark: null, recording: null, destination: null, activeId: "c2" },
      out: { command: "capture_create", input: { text: "buy clay", source: "hotkey" }, where: "Inbox" },
    },
  ])("$row", ({ input, out }) => {
    expect(saveRequest(input)).toEqual(out);
  });
});

describe("the saved line and durations", () => {
  it.each([
    { text: "  first line \nsecond", out: "first line" },
    { text: "", out: "Voice note" },
    { text: "   ", out: "Voice note" },
    { text: "x".repeat(60), out: "x".repeat(60) },
    { text: "x".repeat(61), out: `${"x".repeat(60)}…` },
  ])("snippet of $text", ({ text, out }) => {
    expect(savedSnippet(text)).toBe(out);
  });

  it.each([
    { ms: 0, out: "0:00" },
    { ms: 1499, out: "0:01" },
    { ms: 59_500, out: "1:00" },
    { ms: 600_000, out: "10:00" },
  ])("$ms ms reads $out", ({ ms, out }) => {
    expect(durationText(ms)).toBe(out);
  });

  it("joins the text typed meanwhile after a line break", () => {
    expect(restoredText("old", "")).toBe("old");
    expect(restoredText("old", "new")).toBe("old\nnew");
  });
});

describe("switch rows", () => {
  const many = Array.from({ length: 9 }, (_, i) => ctx(`k${i}`, `Kiln ${i}`));

  it("shows at most 7 contexts, unfinished first, by rank, the active one last", () => {
    const contexts = [ctx("f", "Kiln done", { finished: "completed" }), ...many];
    const rows = switchRows(contexts, "kiln", "k0", []);
    expect(rows.filter((r) => r.kind === "context").map((r) => (r.kind === "context" ? r.context.id : ""))).toEqual([
      "k1", "k2", "k3", "k4", "k5", "k6", "k7",
    ]);
    const all = switchRows([ctx("f", "Kiln done", { finished: "completed" }), ctx("a", "Kiln a")], "", "a", []);
    // Unfinished first, and then the active context moved to the end.
    expect(all.map((r) => (r.kind === "context" ? r.context.id : r.kind))).toEqual(["f", "a"]);
  });

  it("adds at most 3 note rows of contexts not shown, naming an unnamed one", () => {
    const hits = [
      { context_id: "c1", context_title: "Kiln repairs", snippet: "shown already" },
      { context_id: "x1", context_title: "Ledger", snippet: "«kiln» costs" },
      { context_id: "x2", context_title: null, snippet: "b" },
      { context_id: "x3", context_title: "C", snippet: "c" },
      { context_id: "x4", context_title: "D", snippet: "d" },
    ];
    const rows = switchRows([kiln, glaze], "ki", null, hits);
    expect(rows.filter((r) => r.kind === "note")).toEqual([
      { kind: "note", contextId: "x1", contextTitle: "Ledger", snippet: "«kiln» costs" },
      { kind: "note", contextId: "x2", contextTitle: "a context", snippet: "b" },
      { kind: "note", contextId: "x3", contextTitle: "C", snippet: "c" },
    ]);
    expect(rows.at(-1)).toEqual({ kind: "new", title: "ki" });
  });

  it.each([
    { text: "", newRow: false },
    { text: "   ", newRow: false },
    { text: " glaze TESTS ", newRow: false },
    { text: "glaze", newRow: true },
  ])("offers the new row for $text: $newRow", ({ text, newRow }) => {
    const rows = switchRows([kiln, glaze], text, null, []);
    expect(rows.some((r) => r.kind === "new")).toBe(newRow);
  });
});

describe("the destination picker's rows", () => {
  const contexts = [kiln, glaze, shop, ctx("c4", "Kiln log", { finished: "abandoned" }), ctx("c5", "Clay orders")];

  it("lists the unfinished contexts, the active first, then the open ones in their order, then the rest", () => {
    const rows = destinationRows(contexts, "", "c2", ["c5", "c3"]);
    expect(rows.map((r) => [r.context.id, r.note])).toEqual([
      ["c2", "working in"],
      ["c5", "open"],
      ["c3", "open"],
      ["c1", null],
    ]);
  });

  it("filters and orders by match rank, at most 8 rows", () => {
    expect(destinationRows(contexts, "s", "c2", []).map((r) => r.context.id)).toEqual(["c3", "c2", "c1", "c5"]);
    const lots = Array.from({ length: 12 }, (_, i) => ctx(`p${i}`, `Pot ${i}`));
    expect(destinationRows(lots, "", null, [])).toHaveLength(8);
  });

  it("selects the first row when a query is typed, else the shown destination's row", () => {
    const rows = destinationRows(contexts, "", "c2", []);
    expect(pickerSelection(rows, "", "c3")).toBe(2);
    expect(pickerSelection(rows, "k", "c3")).toBe(0);
    expect(pickerSelection(rows, "", "gone")).toBe(0);
  });
});
