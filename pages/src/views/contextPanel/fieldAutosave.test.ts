import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createFieldAutosave, type AutosaveDeps, type AutosaveField } from "./fieldAutosave";

interface Call {
  contextId: string;
  patch: Record<string, string>;
  settle: boolean;
  resolve(): void;
  reject(failure: unknown): void;
}

let calls: Call[];
let errors: string[];
let answerAtOnce: boolean;

const deps: AutosaveDeps = {
  save: (contextId, patch, settle) =>
    new Promise<void>((resolve, reject) => {
      calls.push({ contextId, patch: patch as Record<string, string>, settle, resolve, reject });
      if (answerAtOnce) resolve();
    }),
  showError: (text) => errors.push(text),
  errorText: (failure) => (failure as { message: string }).message,
};

const sent = () => calls.map((c) => [c.patch, c.settle]);
const make = (field: AutosaveField = "current_state", stored = "") => createFieldAutosave("c1", field, stored, deps);

beforeEach(() => {
  vi.useFakeTimers();
  calls = [];
  errors = [];
  answerAtOnce = true;
});
afterEach(() => vi.useRealTimers());

describe("a field saved as it is typed", () => {
  it("sends one unsettled save 600 ms after the last of three keys typed 200 ms apart", async () => {
    const field = make();
    field.onChange("a");
    await vi.advanceTimersByTimeAsync(200);
    field.onChange("ab");
    await vi.advanceTimersByTimeAsync(200);
    field.onChange("abc");
    expect(field.view()).toEqual({ text: "abc", state: "pending" });
    await vi.advanceTimersByTimeAsync(599);
    expect(calls).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(sent()).toEqual([[{ current_state: "abc" }, false]]);
    expect(calls[0].contextId).toBe("c1");
    expect(field.view().state).toBe("saved");
  });

  it("closes a run of unsettled saves with a settled one when left, even with nothing unsaved, and only once", async () => {
    const field = make();
    field.onChange("x");
    await vi.advanceTimersByTimeAsync(600);
    expect(await field.flush()).toBeNull();
    expect(await field.flush()).toBeNull();
    expect(sent()).toEqual([
      [{ current_state: "x" }, false],
      [{ current_state: "x" }, true],
    ]);
  });

  it("sends nothing when flushed with no edit and no unsettled save", async () => {
    const field = make("next_action", "stored");
    expect(await field.flush()).toBeNull();
    expect(calls).toHaveLength(0);
  });

  it("keeps typing done during an unsettled save for the timer, and a settled save sends again until it has the latest", async () => {
    answerAtOnce = false;
    const field = make();
    field.onChange("one");
    await vi.advanceTimersByTimeAsync(600);
    field.onChange("one two");
    calls[0].resolve();
    await vi.advanceTimersByTimeAsync(0);
    expect(field.view()).toEqual({ text: "one two", state: "pending" });
    await vi.advanceTimersByTimeAsync(600);
    expect(sent()).toEqual([
      [{ current_state: "one" }, false],
      [{ current_state: "one two" }, false],
    ]);
    calls[1].resolve();
    const flushed = field.flush();
    await vi.advanceTimersByTimeAsync(0);
    field.onChange("one two three");
    calls[2].resolve();
    await vi.advanceTimersByTimeAsync(0);
    expect(sent().slice(2)).toEqual([
      [{ current_state: "one two" }, true],
      [{ current_state: "one two three" }, true],
    ]);
    calls[3].resolve();
    expect(await flushed).toBeNull();
    expect(field.view().state).toBe("saved");
  });

  it("keeps the text after a failed save, shows the reason, reports it from a flush and tries again", async () => {
    answerAtOnce = false;
    const field = make();
    field.onChange("kept");
    await vi.advanceTimersByTimeAsync(600);
    calls[0].reject({ message: "moraine is closing and is not saving anything new" });
    await vi.advanceTimersByTimeAsync(0);
    expect(field.view()).toEqual({ text: "kept", state: "pending" });
    expect(errors).toEqual(["moraine is closing and is not saving anything new"]);
    const flushed = field.flush();
    calls[1].reject({ message: "this context was deleted" });
    expect(await flushed).toBe("this context was deleted");
    expect(sent()).toEqual([
      [{ current_state: "kept" }, false],
      [{ current_state: "kept" }, true],
    ]);
    answerAtOnce = true;
    expect(await field.flush()).toBeNull();
    expect(field.view().state).toBe("saved");
  });

  it("never sends a blank title and shows the stored one again on reset", async () => {
    const field = make("title", "Harbour plans");
    field.onChange("   ");
    await vi.advanceTimersByTimeAsync(600);
    expect(await field.flush()).toBeNull();
    expect(calls).toHaveLength(0);
    field.setStored("Harbour plans, renamed elsewhere");
    expect(field.view().text).toBe("   ");
    field.reset();
    expect(field.view()).toEqual({ text: "Harbour plans, renamed elsewhere", state: "idle" });
    expect(await field.flush()).toBeNull();
    expect(calls).toHaveLength(0);
  });

  it("takes a new stored value only while it holds no edit", async () => {
    const field = make("next_action", "first");
    field.setStored("second");
    expect(field.view().text).toBe("second");
    field.onChange("typed");
    field.setStored("third");
    expect(field.view().text).toBe("typed");
    await vi.advanceTimersByTimeAsync(600);
    field.setStored("fourth");
    expect(field.view().text).toBe("fourth");
  });
});
