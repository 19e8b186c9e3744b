// @vitest-environment happy-dom
import { act, cleanup, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createUiStore } from "../ui/uiStore";
import { DialogHost } from "./DialogHost";
import { createDialogRegistry } from "./dialogRegistry";
import type { DialogFields, DialogRequest, DialogRequestOf } from "./dialogRequest";

afterEach(cleanup);

let mounts = 0;
function Counted({ label }: { label: string }) {
  const [n] = useState(() => ++mounts);
  return <p data-testid="dialog">{`${label} #${n}`}</p>;
}

function setup() {
  const store = createUiStore();
  const registry = createDialogRegistry();
  registry.register("history", ({ contextId }: DialogFields<"history">) => <Counted label={`history ${contextId}`} />);
  registry.register("delete-thought", ({ entryId }) => <Counted label={`delete ${entryId}`} />);
  registry.register("convert", ({ contextId, notebookId }) => <Counted label={`convert ${contextId}/${notebookId}`} />);
  registry.register("finish", ({ contextId, how }) => <Counted label={`finish ${contextId} ${how}`} />);
  render(<DialogHost store={store} registry={registry} />);
  const open = (request: DialogRequest) => act(() => store.getState().openDialog(request));
  const shown = () => screen.queryByTestId("dialog")?.textContent ?? null;
  return { store, registry, open, shown };
}

const deleteThought = (entryId: string): DialogRequestOf<"delete-thought"> => ({
  type: "delete-thought",
  panel: "p1",
  contextId: "c1",
  entryId,
  next: null,
  label: "x",
  below: 1,
  answersKept: 0,
});

describe("DialogHost", () => {
  it("draws nothing without a request, and the request's dialog with its fields", () => {
    const { open, shown } = setup();
    expect(shown()).toBeNull();
    mounts = 0;
    open({ type: "history", contextId: "c7" });
    expect(shown()).toBe("history c7 #1");
  });

  it("a second request replaces the first; closing leaves none", () => {
    const { store, open, shown } = setup();
    mounts = 0;
    open({ type: "history", contextId: "c1" });
    open({ type: "finish", contextId: "c2", how: "abandoned" });
    expect(screen.getAllByTestId("dialog")).toHaveLength(1);
    expect(shown()).toBe("finish c2 abandoned #2");
    act(() => store.getState().closeDialog());
    expect(shown()).toBeNull();
  });

  it.each<{ name: string; first: DialogRequest; second: DialogRequest; fresh: boolean }>([
    { name: "delete-thought for another thought", first: deleteThought("e1"), second: deleteThought("e2"), fresh: true },
    { name: "delete-thought for the same thought", first: deleteThought("e1"), second: { ...deleteThought("e1"), below: 3 }, fresh: false },
    {
      name: "convert for another notebook",
      first: { type: "convert", contextId: "c1" },
      second: { type: "convert", contextId: "c1", notebookId: "n1" },
      fresh: true,
    },
    {
      name: "convert with an absent id and a null one",
      first: { type: "convert", contextId: "c1" },
      second: { type: "convert", contextId: "c1", notebookId: null },
      fresh: false,
    },
    {
      name: "finish for another context keeps the dialog",
      first: { type: "finish", contextId: "c1", how: "completed" },
      second: { type: "finish", contextId: "c2", how: "completed" },
      fresh: false,
    },
  ])("$name: fresh dialog = $fresh", ({ first, second, fresh }) => {
    const { open, shown } = setup();
    mounts = 0;
    open(first);
    open(second);
    expect(shown()?.endsWith(fresh ? "#2" : "#1")).toBe(true);
  });

  it("a dialog registered after the request is drawn", () => {
    const { registry, open, shown, store } = setup();
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    mounts = 0;
    // Registration happening in the same tick as the request, before effects run.
    act(() => {
      store.getState().openDialog({ type: "settings", section: "appearance" });
      registry.register("settings", ({ section }) => <Counted label={`settings ${section}`} />);
    });
    expect(shown()).toBe("settings appearance #1");
    expect(error).not.toHaveBeenCalled();
    open({ type: "history", contextId: "c1" });
    expect(shown()).toBe("history c1 #2");
    error.mockRestore();
  });

  it("a request that no dialog can draw is dropped, so no dialog counts as open", () => {
    const { store, open, shown } = setup();
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    open({ type: "move-tasks", ids: ["t1"] });
    expect(shown()).toBeNull();
    expect(store.getState().dialog).toBeNull();
    expect(error).toHaveBeenCalledWith(expect.stringContaining("move-tasks"));
    error.mockRestore();
  });

  it("unregistering leaves a newer registration of the same type in place", () => {
    const registry = createDialogRegistry();
    const first = () => null;
    const second = () => null;
    const dropFirst = registry.register("history", first);
    registry.register("history", second);
    dropFirst();
    expect(registry.lookup("history")).toBe(second);
  });
});
