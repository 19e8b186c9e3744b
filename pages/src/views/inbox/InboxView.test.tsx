// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeBridge } from "../../frame/testing/fakeBridge";
import { lendWindowLayout } from "../../frame/testing/windowLayout";
import { uiStore } from "../../frame/ui/uiStore";
import { createCollapsedTasks, kCollapsedKey } from "./collapsedTasks";
import { InboxView } from "./InboxView";

const capture = (id: string, fields: Record<string, unknown> = {}) => ({
  capture: { id, text: id, raw_text: id, created_at: Date.now() - 60_000, position: 0, ...fields },
});

describe("the collapsed tasks in page storage", () => {
  const storage = (raw: string | null) => {
    const kept = new Map<string, string>(raw === null ? [] : [[kCollapsedKey, raw]]);
    return {
      getItem: (k: string) => kept.get(k) ?? null,
      setItem: (k: string, v: string) => void kept.set(k, v),
      removeItem: () => {},
      key: () => null,
      length: 0,
      kept,
    };
  };

  it.each([["{}"], ["not json"], ['"a"'], [null]])("reads %s as none collapsed", (raw) => {
    expect([...createCollapsedTasks(() => storage(raw)).store.getState().ids]).toEqual([]);
  });

  it("drops entries that are not text, and writes the whole list on a change", () => {
    const place = storage('["a", 3, "b"]');
    const collapsed = createCollapsedTasks(() => place);
    expect([...collapsed.store.getState().ids]).toEqual(["a", "b"]);
    collapsed.set(["a", "b"], true);
    expect(place.kept.get(kCollapsedKey)).toBe('["a", 3, "b"]');
    collapsed.toggle("a");
    expect(place.kept.get(kCollapsedKey)).toBe('["b"]');
  });
});

describe("InboxView", () => {
  let bridge: FakeBridge;
  let dropLayout: () => void;
  beforeEach(() => {
    dropLayout = lendWindowLayout();
    bridge = new FakeBridge("main");
    vi.stubGlobal("__morBridge", bridge.object);
    uiStore.setState({ toasts: [] });
  });
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
    dropLayout();
  });

  it("shows both sections, and a subtask of an archived parent at the top with where it came from", async () => {
    bridge.handler = (call) =>
      call.cmd === "capture_list"
        ? [
            { ...capture("Reply", { parent_id: "gone", position: 1 }), parent_text: "Plan the move\nwith boxes" },
            capture("Pack", { position: 2 }),
            capture("Tent", { parent_id: "Pack", position: 3, done_at: Date.now() }),
            capture("Invoice", { position: 4, done_at: Date.now() }),
          ]
        : null;
    render(<InboxView />);
    await waitFor(() => expect(document.querySelectorAll("[data-task-row]")).toHaveLength(4));
    expect(bridge.calls[0]).toMatchObject({ cmd: "capture_list", args: { filter: { state: "inbox", limit: -1 } } });
    const rows = [...document.querySelectorAll<HTMLElement>("[data-task-row]")];
    expect(rows.map((r) => [r.dataset.taskRow, r.getAttribute("aria-level")])).toEqual([
      ["Reply", "1"],
      ["Pack", "1"],
      ["Tent", "2"],
      ["Invoice", "1"],
    ]);
    const from = rows[0].querySelector<HTMLElement>('[data-fact="from"]')!;
    expect(from.textContent).toBe("· from “Plan the move”");
    expect(from.title).toBe("The task it belongs under is not in the Inbox");
    expect(screen.getByRole("tree", { name: "Done tasks" }).textContent).toContain("Invoice");
    expect(rows[1].querySelector("[data-progress]")?.textContent).toBe("1/1");
  });

  it("shows a task's words without the mark prefix its capture keeps, in its row, its parent line and its chip", async () => {
    bridge.handler = (call) =>
      call.cmd === "capture_list"
        ? [
            { ...capture("sand", { text: "[] Sand the door", parent_id: "gone", in_progress: true }), parent_text: "? Which paint" },
          ]
        : null;
    render(<InboxView />);
    await waitFor(() => expect(document.querySelectorAll("[data-task-row]")).toHaveLength(1));
    const row = document.querySelector<HTMLElement>("[data-task-row]")!;
    expect(row.querySelector(".mor-thought-text")?.textContent).toBe("Sand the door");
    expect(row.querySelector('[data-fact="from"]')?.textContent).toBe("· from “Which paint”");
    expect(row.dataset.task).toBe("[] Sand the door");
    expect(screen.getByTitle("Show this task").textContent).toContain("Sand the door");
    expect(screen.getByTitle("Show this task").textContent).not.toContain("[]");
  });

  it("draws a window of a long list, not every row", async () => {
    const many = Array.from({ length: 300 }, (_, i) => capture(`Task ${i}`, { position: i }));
    bridge.handler = (call) => (call.cmd === "capture_list" ? many : null);
    render(<InboxView />);
    await waitFor(() => expect(document.querySelectorAll("[data-task-row]").length).toBeGreaterThan(0));
    const drawn = [...document.querySelectorAll<HTMLElement>("[data-task-row]")].map((r) => r.dataset.taskRow);
    expect(drawn.length).toBeLessThan(60);
    expect(drawn[0]).toBe("Task 0");
    expect(screen.getByRole("tree", { name: "Tasks" }).contains(document.querySelector("[data-task-row]"))).toBe(true);
  });

  it("puts the typed text back when an add fails, and leaves the list as it was when archiving fails", async () => {
    bridge.handler = (call) => {
      if (call.cmd === "capture_list") return [capture("Oil the gate", { position: 1 }), capture("Rake", { position: 2 })];
      if (call.cmd === "capture_create" || call.cmd === "capture_dismiss") throw { code: "invalid", message: "the vault is busy" };
      return null;
    };
    render(<InboxView />);
    await waitFor(() => expect(document.querySelectorAll("[data-task-row]")).toHaveLength(2));
    const field = screen.getByRole("textbox", { name: "Add to the Inbox" }) as HTMLInputElement;
    fireEvent.change(field, { target: { value: "Mend the fence" } });
    fireEvent.keyDown(field, { key: "Enter" });
    await waitFor(() => expect(field.value).toBe("Mend the fence"));
    expect(bridge.calls.find((c) => c.cmd === "capture_create")?.args).toEqual({ input: { text: "Mend the fence", source: "app" } });

    fireEvent.click(document.querySelector('[data-task-row="Rake"] .mor-thought-text')!);
    fireEvent.keyDown(document.querySelector("[data-inbox-list]")!, { key: "x" });
    await waitFor(() => expect(uiStore.getState().toasts.map((t) => t.text)).toContain("the vault is busy"));
    expect([...document.querySelectorAll<HTMLElement>("[data-task-row]")].map((r) => r.dataset.taskRow)).toEqual(["Oil the gate", "Rake"]);
    expect(bridge.calls.find((c) => c.cmd === "capture_dismiss")?.args).toEqual({ ids: ["Rake"] });
  });

  it("says so when nothing waits", async () => {
    bridge.handler = (call) => (call.cmd === "capture_list" ? [] : null);
    render(<InboxView />);
    await screen.findByText("Nothing waiting.");
  });
});
