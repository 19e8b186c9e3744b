// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { entry as baseEntry, link } from "../../frame/stream/fixtures";
import { buildThreadTree } from "../../frame/stream/threadTree";
import type { Entry, LinkView } from "../../frame/stream/types";
import { FakeBridge, settle, type FakeCall } from "../../frame/testing/fakeBridge";
import { uiStore } from "../../frame/ui/uiStore";
import { editDrafts, kConflictNotice } from "../../frame/stream/editDrafts";
import { ThoughtRow } from "./ThoughtRow";
import type { ThoughtEntry } from "../../frame/stream/thoughtTypes";

let fake: FakeBridge;
let answers: Record<string, (call: FakeCall) => unknown>;

beforeEach(() => {
  fake = new FakeBridge();
  answers = {};
  fake.handler = (call) => {
    const answer = answers[call.cmd];
    if (!answer) return null;
    return answer(call);
  };
  Object.defineProperty(window, "__morBridge", { value: fake.object, configurable: true });
  uiStore.setState({ dialog: null, toasts: [] });
  localStorage.clear();
});

afterEach(() => {
  cleanup();
  for (const id of Object.keys(editDrafts.store.getState())) editDrafts.end(id);
});

const thought = (id: string, at: number, over: Partial<Entry> & { body?: string } = {}) =>
  ({ body: `text of ${id}`, ...baseEntry(id, at, { kind: "thought", ...over }) }) as ThoughtEntry;

function renderRow(entries: ThoughtEntry[], links: LinkView[] = [], root = entries[0]) {
  const tree = buildThreadTree(entries, links);
  return render(<ThoughtRow entry={root} tree={tree} contextId="c1" depth={0} start />);
}

const sent = (cmd: string) => fake.calls.filter((c) => c.cmd === cmd).map((c) => c.args);

describe("a thought row", () => {
  it("lists a question's answers oldest first and offers another answer", async () => {
    const q = thought("q", 10, { kind: "question", body: "Which soil?" });
    const later = thought("a2", 30, { body: "the later answer" });
    const earlier = thought("a1", 20, { body: "the earlier answer" });
    const { container } = renderRow([q, later, earlier], [link("l2", "a2", "q"), link("l1", "a1", "q")]);
    const shown = [...container.querySelectorAll("[data-answer]")].map((a) => a.textContent);
    expect(shown[0]).toContain("the earlier answer");
    expect(shown[1]).toContain("the later answer");
    expect(screen.getByRole("button", { name: "Answer" })).toBeTruthy();
  });

  it.each([
    [{ state: "open", in_progress: false }, "Mark in progress", "entry_set_in_progress", { id: "t", in_progress: true }],
    [{ state: "open", in_progress: true }, "Mark done", "entry_set_state", { id: "t", entry_state: "resolved", answer: null }],
    [{ state: "resolved", in_progress: false }, "Mark not done", "entry_set_state", { id: "t", entry_state: "open", answer: null }],
  ])("moves an action on from %j with one command", async (over, label, cmd, args) => {
    renderRow([thought("t", 1, { kind: "action", ...over })]);
    fireEvent.click(screen.getByRole("checkbox", { name: label }));
    await act(settle);
    expect(sent(cmd)).toEqual([args]);
  });

  it("shows the conflict notice when the thought changed elsewhere, and keeps mine on request", async () => {
    const t = thought("t", 1, { body: "stored words", rev: 2 });
    answers.entry_update = (call) => {
      const patch = (call.args as { patch: { expected_rev?: number } }).patch;
      if (patch.expected_rev !== undefined) throw { code: "conflict", message: "conflict: changed" };
      return t;
    };
    renderRow([t]);
    fireEvent.doubleClick(screen.getByText("stored words"));
    const area = screen.getByRole("textbox", { name: "Edit thought" });
    fireEvent.change(area, { target: { value: "my words" } });
    fireEvent.keyDown(area, { key: "Enter" });
    await act(settle);
    expect(screen.getByRole("alert").textContent).toContain(kConflictNotice);
    fireEvent.click(screen.getByRole("button", { name: "Keep mine" }));
    await act(settle);
    expect(sent("entry_update")).toEqual([
      { id: "t", patch: { body: "my words", expected_rev: 2 } },
      { id: "t", patch: { body: "my words" } },
    ]);
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("gives the edit up for the current version", async () => {
    answers.entry_update = () => {
      throw { code: "conflict", message: "conflict" };
    };
    renderRow([thought("t", 1, { body: "stored words" })]);
    fireEvent.doubleClick(screen.getByText("stored words"));
    fireEvent.change(screen.getByRole("textbox"), { target: { value: "mine" } });
    fireEvent.keyDown(screen.getByRole("textbox"), { key: "Enter" });
    await act(settle);
    fireEvent.click(screen.getByRole("button", { name: "Use the current version" }));
    expect(screen.queryByRole("textbox")).toBeNull();
    expect(screen.getByText("stored words")).toBeTruthy();
  });

  it("opens a branch and remembers it as open", async () => {
    const root = thought("r", 1);
    const { container } = renderRow([root, thought("k1", 2, { parent_id: "r" }), thought("k2", 3, { parent_id: "r" })]);
    const toggle = screen.getByRole("button", { name: "2 thoughts below" });
    expect(container.querySelector("[data-branch]")).toBeNull();
    fireEvent.click(toggle);
    expect(container.querySelectorAll("[data-branch] [data-entry]").length).toBe(2);
    cleanup();
    const again = renderRow([root, thought("k1", 2, { parent_id: "r" }), thought("k2", 3, { parent_id: "r" })]);
    expect(again.container.querySelectorAll("[data-branch] [data-entry]").length).toBe(2);
  });

  it("names how many highlights an edit could not keep and removes them all", async () => {
    const t = thought("t", 1, {
      highlights: [
        { id: "h1", start: 0, end: 3, color: "yellow", resolved: false, quoted_text: "abc" },
        { id: "h2", start: 0, end: 3, color: "yellow", resolved: true },
      ] as Entry["highlights"],
    });
    renderRow([t]);
    expect(screen.getByText("1 highlight could not be kept after editing").getAttribute("title")).toBe("“abc”");
    fireEvent.click(screen.getByRole("button", { name: "Remove" }));
    await act(settle);
    expect(sent("highlight_remove")).toEqual([{ ids: ["h1"] }]);
  });

  it("draws raw HTML as text and sends nothing for it", async () => {
    const { container } = renderRow([
      thought("t", 1, { body: "**look** <img src=x onerror=alert(1)> and [go](javascript:alert(2))" }),
    ]);
    expect(container.querySelector("img, [onerror]")).toBeNull();
    expect(container.querySelector("a")).toBeNull();
    expect(container.textContent).toContain("<img src=x onerror=alert(1)>");
    await act(settle);
    expect(fake.calls).toEqual([]);
  });

  it("opens a safe link outside, through the program", async () => {
    renderRow([thought("t", 1, { body: "read https://example.test/notes) later" })]);
    const a = screen.getByRole("link", { name: "https://example.test/notes" });
    fireEvent.click(a);
    await act(settle);
    expect(sent("open_external")).toEqual([{ url: "https://example.test/notes" }]);
  });

  it.each([
    ["pointed at", (row: Element) => fireEvent.pointerEnter(row)],
    ["focused by its marker", () => screen.getByRole("button", { name: "Toggle addressed" }).focus()],
  ])("draws the kind toggles once the row is %s, before the menu", (_how, reach) => {
    const { container } = renderRow([thought("t", 10)]);
    expect(screen.queryByRole("button", { name: "Toggle question" })).toBeNull();
    act(() => {
      reach(container.querySelector("[data-entry='t']")!);
    });
    const actions = [...container.querySelectorAll(".mor-row-actions button")].map((b) => b.getAttribute("aria-label"));
    expect(actions).toEqual(["Add thought below", "Toggle question", "Toggle action", "New notebook", "Note actions"]);
  });

  it("has the kind toggles from the start when its marker takes no focus", () => {
    renderRow([thought("d", 10, { kind: "decision" })]);
    expect(screen.getByRole("button", { name: "Toggle question" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Toggle action" })).toBeTruthy();
  });
});
