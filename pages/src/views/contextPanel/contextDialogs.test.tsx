// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { DialogHost } from "../../frame/dialogs/DialogHost";
import type { DialogRequest } from "../../frame/dialogs/dialogRequest";
import { loadLazyDialogs } from "../../frame/dialogs/lazyDialog";
import { dataStore, type ContextSummary } from "../../frame/store/dataStore";
import { FakeBridge } from "../../frame/testing/fakeBridge";
import { uiStore } from "../../frame/ui/uiStore";
import "../../root/registrations";

let bridge: FakeBridge;
let answers: Record<string, (args: Record<string, unknown>) => unknown>;
const sent = (cmd: string) => bridge.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
const toasts = () => uiStore.getState().toasts.map((t) => `${t.kind}: ${t.text}`);
const dialog = () => document.querySelector("[data-dialog]");

beforeEach(() => {
  bridge = new FakeBridge("main");
  answers = {};
  bridge.handler = (call) => (answers[call.cmd] ?? (() => null))(call.args as Record<string, unknown>);
  vi.stubGlobal("__morBridge", bridge.object);
  uiStore.setState({ dialog: null, toasts: [], contextId: "c" });
  dataStore.setState({ contexts: [{ id: "c", title: "Pottery class", last_active_at: 1 } as ContextSummary] });
});
// The dialogs' own code, so that each draws at once when asked for.
beforeAll(() => loadLazyDialogs());
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const open = (request: DialogRequest) => {
  render(<DialogHost />);
  act(() => uiStore.getState().openDialog(request));
};
const press = (name: string) => fireEvent.click(screen.getByRole("button", { name }));

describe("finishing a context", () => {
  it("sends the trimmed text as outcome and note, keeps it across a change of choice, and closes with its toast", async () => {
    open({ type: "finish", contextId: "c", how: "completed" });
    expect(dialog()?.textContent).toContain("Pottery class");
    fireEvent.change(screen.getByRole("textbox"), { target: { value: "\n\n  a steady hand  \n" } });
    fireEvent.click(screen.getByRole("radio", { name: /Abandoned/ }));
    expect(dialog()?.textContent).toContain("Why are you dropping it? Anything worth remembering?");
    expect((screen.getByRole("textbox") as HTMLTextAreaElement).value).toContain("a steady hand");
    press("Abandon");
    await waitFor(() => expect(uiStore.getState().dialog).toBeNull());
    expect(sent("context_finish")).toEqual([
      { id: "c", input: { how: "abandoned", outcome: "a steady hand", checkpoint_note: "a steady hand" } },
    ]);
    expect(toasts()).toEqual(["info: Marked abandoned. Checkpoint saved. It is in Knowledge."]);
  });

  it("sends an empty text as an empty outcome, with no description for a context the list does not hold", async () => {
    dataStore.setState({ contexts: [] });
    open({ type: "finish", contextId: "gone", how: "abandoned" });
    expect(screen.getByRole("radio", { name: /Abandoned/ }).getAttribute("aria-checked")).toBe("true");
    expect(document.querySelector("[data-dialog-header] p")).toBeNull();
    press("Abandon");
    await waitFor(() => expect(sent("context_finish")).toHaveLength(1));
    expect(sent("context_finish")[0]).toEqual({ id: "gone", input: { how: "abandoned", outcome: "", checkpoint_note: "" } });
  });

  it("reopens, and stays open with the reason when the program refuses", async () => {
    answers.context_reopen = () => {
      throw { code: "not_found", message: "this context no longer exists" };
    };
    open({ type: "finish", contextId: "c", how: "reopen" });
    press("Reopen");
    await waitFor(() => expect(toasts()).toEqual(["error: this context no longer exists"]));
    expect(uiStore.getState().dialog).not.toBeNull();
    answers.context_reopen = () => null;
    press("Reopen");
    await waitFor(() => expect(uiStore.getState().dialog).toBeNull());
    expect(toasts()).toContain("info: Reopened. It is back in your list.");
  });
});

describe("deleting a context", () => {
  it("stays open with the program's reason, and once deleted clears the active context", async () => {
    answers.context_delete = () => {
      throw { code: "conflict", message: "this context still has sub-contexts" };
    };
    open({ type: "delete-context", contextId: "c", title: "Pottery class" });
    press("Delete");
    await waitFor(() => expect(toasts()).toEqual(["error: this context still has sub-contexts"]));
    expect(uiStore.getState().dialog).not.toBeNull();
    answers.context_delete = () => null;
    press("Delete");
    await waitFor(() => expect(uiStore.getState().dialog).toBeNull());
    expect(uiStore.getState().contextId).toBeNull();
    expect(sent("active_context_set")).toEqual([{ id: null }]);
    expect(toasts()).toContain("info: Deleted. Restore it from Settings → Recently deleted.");
  });
});

describe("the edit history", () => {
  it("lists the versions with their chips, keeps Current from being restored, and restores an older one", async () => {
    answers.revision_list = () => [
      { id: "r2", created_at: Date.now(), data: { title: "Pottery class", next_action: "buy clay" } },
      { id: "r1", created_at: Date.now() - 1, data: { title: "Pottery class", next_action: "" } },
    ];
    open({ type: "history", contextId: "c" });
    await screen.findByText(/Current/);
    expect([...document.querySelectorAll("[data-chip]")].map((c) => c.textContent)).toEqual(["Next", "created"]);
    expect(dialog()?.textContent).toContain("2 saved versions");
    const restore = screen.getByRole("button", { name: "Restore this version" }) as HTMLButtonElement;
    expect(restore.disabled).toBe(true);
    fireEvent.click(document.querySelector('[data-version="1"]')!);
    expect(restore.disabled).toBe(false);
    press("Restore this version");
    await waitFor(() => expect(uiStore.getState().dialog).toBeNull());
    expect(sent("revision_restore")).toEqual([{ revision_id: "r1" }]);
    expect(toasts()).toEqual(["info: Restored. The version you replaced is still in this history."]);
  });
});
