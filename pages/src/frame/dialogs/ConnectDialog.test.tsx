// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createDataStore, type ContextSummary } from "../store/dataStore";
import { ConnectDialog } from "./ConnectDialog";
import { connectDescription } from "./connectItems";

const summary = (id: string, title: string, finished: string | null = null) =>
  ({ id, title, last_active_at: 0, finished }) as ContextSummary;

function storeWith(contexts: ContextSummary[]) {
  const never = () => new Promise<never>(() => {});
  const store = createDataStore({ context: { list: never, summaries: never }, folder: { list: never }, capture: { inboxCount: never } });
  store.setState({ contexts });
  return store;
}

const contexts = Array.from({ length: 10 }, (_, i) => summary(`c${i}`, `Context ${i}`, i === 1 ? "abandoned" : null));

const reply = {
  contexts: [{ id: "c7", title: "Glaze tests", kind: "completed" }, { id: "self-context", title: "Me", kind: null }],
  entries: [
    { id: "e1", title: "Cone six firing", kind: "question", context_title: "Kiln notes" },
    { id: "subject", title: "The subject itself", kind: "thought", context_title: "Kiln notes" },
  ],
  captures: [],
};

function setup(subject = { type: "entry", id: "subject", label: "A thought to connect" }) {
  const commands = { search: vi.fn(async (_q: string, _l: number) => reply as unknown), link: { add: vi.fn(async (_i: unknown) => ({}) as unknown) } };
  const toaster = { info: vi.fn(), error: vi.fn() };
  const onClose = vi.fn();
  render(<ConnectDialog subject={subject} commands={commands} toaster={toaster} store={storeWith(contexts)} onClose={onClose} />);
  const input = screen.getByPlaceholderText("Search contexts and entries…");
  const type = (text: string) => fireEvent.change(input, { target: { value: text } });
  return { commands, toaster, onClose, input, type };
}

const rows = () => screen.queryAllByRole("option").map((o) => o.textContent);

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("the Connect dialog", () => {
  it("lists up to 8 recent contexts for a short query and sends no search", async () => {
    const { commands, type } = setup({ type: "context", id: "c0", label: "Context 0" });
    type("g");
    await act(() => vi.advanceTimersByTimeAsync(500));
    expect(commands.search).not.toHaveBeenCalled();
    // The subject context is not offered; finished ones say so.
    expect(rows()).toEqual(["ContextContext 1Abandoned", ...[2, 3, 4, 5, 6, 7, 8].map((i) => `ContextContext ${i}`)]);
  });

  it("searches 140 ms after the last key with limit 6, only the last text, without the subject", async () => {
    const { commands, type } = setup();
    type("co");
    await act(() => vi.advanceTimersByTimeAsync(100));
    type("con");
    await act(() => vi.advanceTimersByTimeAsync(139));
    expect(commands.search).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(commands.search).toHaveBeenCalledTimes(1);
    expect(commands.search).toHaveBeenCalledWith("con", 6);
    expect(rows()).toEqual(["ContextGlaze testsCompleted", "ContextMe", "NoteCone six firingquestion · Kiln notes"]);
  });

  it("drops an answer that arrives after the text changed", async () => {
    const { commands, type } = setup();
    let answer: (v: unknown) => void = () => {};
    commands.search.mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)));
    type("late");
    await act(() => vi.advanceTimersByTimeAsync(140));
    type("l");
    await act(async () => answer(reply));
    expect(rows()).toHaveLength(8);
    expect(rows()[0]).toBe("ContextContext 0");
  });

  it("with Evolved from and Enter links the subject to the first row, says Connected and closes", async () => {
    const { commands, toaster, onClose, input, type } = setup();
    fireEvent.click(screen.getByRole("button", { name: "Evolved from" }));
    expect(screen.getByRole("button", { name: "Evolved from" }).getAttribute("aria-pressed")).toBe("true");
    type("cone");
    await act(() => vi.advanceTimersByTimeAsync(140));
    fireEvent.keyDown(input, { key: "ArrowDown" });
    fireEvent.keyDown(input, { key: "ArrowUp" });
    fireEvent.keyDown(input, { key: "ArrowUp" });
    await act(async () => void fireEvent.keyDown(input, { key: "Enter" }));
    expect(commands.link.add).toHaveBeenCalledTimes(1);
    expect(commands.link.add).toHaveBeenCalledWith({ from_type: "entry", from_id: "subject", to_type: "context", to_id: "c7", relation: "evolved_from" });
    expect(toaster.info).toHaveBeenCalledWith("Connected");
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("stays open after a refused link, and Enter with no rows does nothing", async () => {
    const { commands, toaster, onClose, input, type } = setup();
    commands.link.add.mockRejectedValueOnce(new Error("invalid input: cannot link something to itself"));
    await act(async () => void fireEvent.keyDown(input, { key: "Enter" }));
    expect(toaster.error).toHaveBeenCalledWith("invalid input: cannot link something to itself");
    expect(onClose).not.toHaveBeenCalled();
    commands.search.mockResolvedValueOnce({ contexts: [], entries: [] });
    type("zz");
    await act(() => vi.advanceTimersByTimeAsync(140));
    expect(screen.getByText("Nothing found.")).toBeTruthy();
    await act(async () => void fireEvent.keyDown(input, { key: "Enter" }));
    expect(commands.link.add).toHaveBeenCalledTimes(1);
  });

  it("shows hits as text: markup in a title never becomes an element", async () => {
    const { commands, type } = setup();
    commands.search.mockResolvedValueOnce({ contexts: [], entries: [{ id: "x", title: '<img src=x onerror="alert(1)">', kind: "thought", context_title: "<b>bold</b>" }] });
    type("img");
    await act(() => vi.advanceTimersByTimeAsync(140));
    const row = screen.getByRole("option");
    expect(row.querySelector("img, b")).toBeNull();
    expect(row.textContent).toContain('<img src=x onerror="alert(1)">');
  });

  it("describes the subject by its type and its label cut after 60 characters", () => {
    expect(connectDescription({ type: "entry", id: "e", label: "x".repeat(61) })).toBe(`Note: ${"x".repeat(60)}…`);
    expect(connectDescription({ type: "context", id: "c", label: "Kiln notes" })).toBe("Context: Kiln notes");
  });
});
