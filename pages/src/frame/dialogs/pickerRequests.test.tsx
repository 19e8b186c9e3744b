// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { dataStore, type ContextSummary } from "../store/dataStore";
import { uiStore } from "../ui/uiStore";
import { DialogHost } from "./DialogHost";
import { dialogRegistry } from "./dialogRegistry";
import { registerOpenBesideDialog } from "./hostDialogs";
import { kOpenBesidePreview } from "./pickerRequests";

afterEach(cleanup);
beforeEach(() => {
  uiStore.setState({ dialog: null, toasts: [] });
  dataStore.setState({
    contexts: [
      { id: "a", title: "Garden plan", last_active_at: 2, finished: null },
      { id: "b", title: "Done thing", last_active_at: 3, finished: "abandoned" },
    ] as ContextSummary[],
  });
});

describe("the page's own pickers", () => {
  it("the host draws the capture and thought pickers without further registration", () => {
    expect(dialogRegistry.lookup("file-capture")).toBeDefined();
    expect(dialogRegistry.lookup("move-note")).toBeDefined();
    expect(dialogRegistry.lookup("open-beside")).toBeUndefined();
  });

  it("open-beside, once registered, opens the picked context beside and closes", async () => {
    const openBeside = vi.fn(async () => {});
    const unregister = registerOpenBesideDialog(openBeside);
    render(<DialogHost />);
    act(() => uiStore.getState().openDialog({ type: "open-beside" }));
    expect(await screen.findByRole("dialog", { name: "Open a context beside this one" })).toBeTruthy();
    expect(document.querySelector("[data-picker-preview]")?.textContent).toBe(kOpenBesidePreview);
    expect(screen.getAllByRole("option").map((o) => o.textContent)).toEqual(["Garden plan"]);
    fireEvent.click(screen.getByText("Garden plan"));
    await waitFor(() => expect(uiStore.getState().dialog).toBeNull());
    expect(openBeside).toHaveBeenCalledWith("a");
    unregister();
  });

  it("a failure to open beside becomes an error toast and the dialog still closes", async () => {
    const unregister = registerOpenBesideDialog(() => {
      throw new Error("no dock yet");
    });
    render(<DialogHost />);
    act(() => uiStore.getState().openDialog({ type: "open-beside" }));
    fireEvent.keyDown(await screen.findByRole("combobox"), { key: "Enter" });
    await waitFor(() => expect(uiStore.getState().dialog).toBeNull());
    expect(uiStore.getState().toasts.map((t) => [t.kind, t.text])).toEqual([["error", "no dock yet"]]);
    unregister();
  });
});
