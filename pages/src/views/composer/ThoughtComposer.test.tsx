// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { FakeBridge, settle, type FakeCall } from "../../frame/testing/fakeBridge";
import { markPlaceholders, type MarkedText } from "../../frame/ui/marks";
import { uiStore } from "../../frame/ui/uiStore";
import { ctx, panel as panelOf, workspaceOf } from "../../frame/workspace/workspaceFixtures";
import { workspaceStore } from "../../frame/workspace/workspaceStore";
import { restoreAfterFailure } from "./composerSend";
import { kAddTitle, kComposerLabel, kComposerPlaceholder, ThoughtComposer } from "./ThoughtComposer";

let fake: FakeBridge;
let answers: Record<string, (call: FakeCall) => unknown>;

beforeEach(() => {
  workspaceStore.setState({ ws: workspaceOf([panelOf("p1", "context", ctx("c1"))], { primary: "p1", composer: "p1" }) });
  fake = new FakeBridge();
  answers = {};
  fake.handler = (call) => answers[call.cmd]?.(call) ?? null;
  Object.defineProperty(window, "__morBridge", { value: fake.object, configurable: true });
  uiStore.setState({ toasts: [] });
  localStorage.clear();
});

afterEach(cleanup);

function mount(contextId = "c1") {
  const view = render(<ThoughtComposer contextId={contextId} panel="p1" onAttach={() => {}} />);
  const area = screen.getByRole("textbox", { name: kComposerLabel }) as HTMLTextAreaElement;
  return { ...view, area };
}

/** Types one more character at the end, as a keystroke would. */
const type = (area: HTMLTextAreaElement, text: string) => {
  for (const ch of text) fireEvent.change(area, { target: { value: area.value + ch } });
};
const enter = (area: HTMLTextAreaElement) => fireEvent.keyDown(area, { key: "Enter" });
const added = () => fake.calls.filter((c) => c.cmd === "entry_add").map((c) => (c.args as { input: unknown }).input);
const stored = (contextId = "c1") => localStorage.getItem(`mor.note.${contextId}`);

/** entry_add waits until the test says how it ends. */
function holdAdds() {
  const ends: Array<{ fail(message: string): void; pass(): void }> = [];
  answers.entry_add = () =>
    new Promise((resolve, reject) => {
      ends.push({ fail: (message) => reject({ code: "invalid", message }), pass: () => resolve({ id: "e1" }) });
    });
  return ends;
}

describe("marks typed into the composer", () => {
  it("turns a typed question mark and blank into a question with an empty text; Backspace removes it", () => {
    const { area } = mount();
    type(area, "? ");
    expect(area.value).toBe("");
    expect(area.placeholder).toBe(markPlaceholders.question);
    expect(JSON.parse(stored()!)).toEqual({ mor: 1, text: "", mark: "question" });
    area.setSelectionRange(0, 0);
    fireEvent.keyDown(area, { key: "Backspace" });
    expect(area.placeholder).toBe(kComposerPlaceholder);
    expect(stored()).toBeNull();
  });

  it.each([
    ["[] ", "action"],
    ["[ ] ", "action"],
    ["; ", "insight"],
    [": ", "fact"],
  ])("reads %j as %s", (prefix, mark) => {
    const { area } = mount();
    type(area, prefix + "x");
    expect(area.value).toBe("x");
    expect(JSON.parse(stored()!).mark).toBe(mark);
  });

  it("sets no mark when the prefix and a word arrive in one go, and none once a mark is set", () => {
    const { area } = mount();
    fireEvent.change(area, { target: { value: "? why" } });
    expect(area.value).toBe("? why");
    fireEvent.change(area, { target: { value: "" } });
    type(area, "; ");
    type(area, "? ");
    expect(area.value).toBe("? ");
    expect(JSON.parse(stored()!).mark).toBe("insight");
  });

  it("shows the context's draft and keeps each context's own", () => {
    localStorage.setItem("mor.note.c2", JSON.stringify({ mor: 1, text: "kept", mark: "fact" }));
    const { area, rerender } = mount();
    type(area, "first");
    rerender(<ThoughtComposer contextId="c2" panel="p1" onAttach={() => {}} />);
    expect(area.value).toBe("kept");
    expect(area.placeholder).toBe(markPlaceholders.fact);
    expect(JSON.parse(stored()!).text).toBe("first");
  });
});

describe("adding a thought", () => {
  it("sends the untrimmed text with the mark as its kind and clears the box and the draft", async () => {
    answers.entry_add = () => ({ id: "e1" });
    const { area } = mount();
    type(area, "[] call the vet ");
    enter(area);
    expect(area.value).toBe("");
    expect(stored()).toBeNull();
    await act(settle);
    expect(added()).toEqual([{ context_id: "c1", kind: "action", body: "call the vet " }]);
    expect(document.activeElement).toBe(area);
  });

  it("adds nothing for a blank text, and the Add button is disabled", () => {
    const { area } = mount();
    fireEvent.change(area, { target: { value: "  \n " } });
    enter(area);
    expect(added()).toEqual([]);
    expect((screen.getByRole("button", { name: kAddTitle }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("puts a failed text back before what was typed meanwhile, with the toast of the reason", async () => {
    const ends = holdAdds();
    const { area } = mount();
    type(area, "a");
    enter(area);
    type(area, "b");
    enter(area); // a second add while one is in flight does nothing
    expect(added()).toHaveLength(1);
    await act(async () => {
      ends[0].fail("this context is in the Archive. Restore it first");
      await settle();
    });
    expect(area.value).toBe("a\nb");
    expect(JSON.parse(stored()!)).toEqual({ mor: 1, text: "a\nb", mark: null });
    expect(uiStore.getState().toasts.map((t) => [t.kind, t.text])).toEqual([
      ["error", "this context is in the Archive. Restore it first"],
    ]);
    expect(document.activeElement).toBe(area);
  });

  it.each<[string, string, MarkedText]>([
    ["[] ", "? ", { text: "x", mark: "action" }],
    ["", "? ", { text: "x", mark: "question" }],
  ])("a failed add sent with %j and typed %j meanwhile keeps %j", async (sentPrefix, typedPrefix, expected) => {
    const ends = holdAdds();
    const { area } = mount();
    type(area, sentPrefix + "x");
    enter(area);
    type(area, typedPrefix);
    await act(async () => {
      ends[0].fail("no");
      await settle();
    });
    expect(area.value).toBe(expected.text);
    expect(JSON.parse(stored()!).mark).toBe(expected.mark);
  });
});

describe("restoreAfterFailure", () => {
  it.each<[MarkedText, MarkedText, MarkedText]>([
    [{ text: "a", mark: null }, { text: "", mark: null }, { text: "a", mark: null }],
    [{ text: "a", mark: null }, { text: "b", mark: null }, { text: "a\nb", mark: null }],
    [{ text: "a", mark: "fact" }, { text: "b", mark: "question" }, { text: "a\nb", mark: "fact" }],
    [{ text: "a", mark: null }, { text: "", mark: "insight" }, { text: "a", mark: "insight" }],
  ])("%j failed with %j typed since gives %j", (sent, meanwhile, restored) => {
    expect(restoreAfterFailure(sent, meanwhile)).toEqual(restored);
  });
});

describe("pasting into the composer", () => {
  const png = new File([new Uint8Array([1, 2])], "image.png", { type: "image/png" });
  const clipboard = (text: string, files: File[]) => ({
    getData: (k: string) => (k === "text/plain" ? text : ""),
    files,
    types: [...(text ? ["text/plain"] : []), ...(files.length ? ["Files"] : [])],
  });

  it("attaches pasted images when the clipboard holds no text, leaving the text as it was", async () => {
    answers.blob_put = () => ({ sha256: "abc", size: 2 });
    answers.ref_attach_blob = () => ({ id: "r1" });
    const { area } = mount();
    type(area, "draft");
    const pasted = fireEvent.paste(area, { clipboardData: clipboard("", [png]) });
    expect(pasted).toBe(false); // taken over
    await act(async () => {
      for (let i = 0; i < 5; i++) await settle();
    });
    expect(fake.calls.map((c) => c.cmd)).toEqual(["blob_put", "ref_attach_blob"]);
    expect(area.value).toBe("draft");
    expect(uiStore.getState().toasts.map((t) => t.text)).toEqual(["Screenshot added"]);
  });

  it("leaves a paste of text with an image to the text area", () => {
    const { area } = mount();
    expect(fireEvent.paste(area, { clipboardData: clipboard("words", [png]) })).toBe(true);
    expect(fake.calls).toEqual([]);
  });
});

describe("the composer's focus", () => {
  const reader = (on: boolean) =>
    workspaceStore.setState({
      ws: workspaceOf([panelOf("p1", "context", ctx("c1"), { reader: on })], { primary: "p1", composer: "p1" }),
    });
  const ask = (detail?: { auto: boolean }) =>
    act(() => void window.dispatchEvent(new CustomEvent("mor:focus-composer", detail ? { detail } : undefined)));

  it("is taken on appearing with the caret at the end, but not in Reader mode", () => {
    localStorage.setItem("mor.note.c1", JSON.stringify({ mor: 1, text: "half a thought", mark: null }));
    const { area } = mount();
    expect(document.activeElement).toBe(area);
    expect(area.selectionStart).toBe("half a thought".length);
    cleanup();
    reader(true);
    const again = mount();
    expect(document.activeElement).not.toBe(again.area);
  });

  it("in Reader mode follows the user's shortcut but not the program's own context switch", () => {
    reader(true);
    const { area } = mount();
    ask({ auto: true });
    expect(document.activeElement).not.toBe(area);
    ask();
    expect(document.activeElement).toBe(area);
  });

  it("comes back with the window only when nothing else has it and no dialog is open", () => {
    const { area } = mount();
    const other = document.body.appendChild(document.createElement("button"));
    other.focus();
    act(() => void window.dispatchEvent(new Event("focus")));
    expect(document.activeElement).toBe(other);
    other.remove();
    const dialog = document.body.appendChild(document.createElement("div"));
    dialog.setAttribute("role", "dialog");
    act(() => void window.dispatchEvent(new Event("focus")));
    expect(document.activeElement).not.toBe(area);
    dialog.remove();
    act(() => void window.dispatchEvent(new Event("focus")));
    expect(document.activeElement).toBe(area);
  });
});
