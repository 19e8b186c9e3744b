// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createDataStore, type ContextSummary } from "../store/dataStore";
import { ContextPickerDialog } from "./ContextPickerDialog";
import { fileCaptureActions, moveNoteActions, type PickerDeps } from "./pickerRequests";

afterEach(cleanup);

const summary = (id: string, title: string, last_active_at: number, finished: string | null = null) =>
  ({ id, title, last_active_at, finished }) as ContextSummary;

function storeWith(contexts: ContextSummary[]) {
  const never = () => new Promise<never>(() => {});
  const store = createDataStore({
    context: { list: never, summaries: never },
    folder: { list: never },
    capture: { inboxCount: never },
  });
  store.setState({ contexts });
  return store;
}

const contexts = [
  summary("a", "Garden plan", 30),
  summary("b", "Tax return", 20),
  summary("c", "Old launch", 40, "completed"),
  summary("d", "Kitchen", 10),
];

function fakeDeps() {
  const deps = {
    commands: {
      capture: {
        file: vi.fn(async () => ({})),
        startContext: vi.fn(async (_id: string, title?: string | null) => ({ title: title ?? "Untitled context" })),
      },
      entry: { move: vi.fn(async () => ({})) },
    },
    toaster: { info: vi.fn(), error: vi.fn() },
  } satisfies PickerDeps;
  return deps;
}

const capture = (text: string | null, during: string | null) => ({
  capture: { capture: { id: "cap1", text, during_context_id: during } },
});

function renderPicker(props: Parameters<typeof ContextPickerDialog>[0]) {
  const onClose = vi.fn();
  render(<ContextPickerDialog store={storeWith(contexts)} onClose={onClose} {...props} />);
  const input = screen.getByRole("combobox") as HTMLInputElement;
  const rows = () => screen.queryAllByRole("option").map((o) => o.textContent);
  const selected = () => screen.queryAllByRole("option").find((o) => o.getAttribute("aria-selected") === "true")?.textContent;
  return { onClose, input, rows, selected };
}

const key = (el: Element, k: string, extra: object = {}) => fireEvent.keyDown(el, { key: k, ...extra });

describe("File into a context", () => {
  it("lists the context captured in first, selected, with its note, under the capture's text", () => {
    const deps = fakeDeps();
    const { input, rows, selected } = renderPicker(fileCaptureActions(capture("buy seeds\nand soil", "b"), deps));
    expect(screen.getByText("File into a context")).toBeTruthy();
    expect(document.querySelector("[data-picker-preview]")?.textContent).toBe("buy seeds\nand soil");
    expect(rows()).toEqual(["Start a new context from this", "Tax returncaptured here", "Garden plan", "Kitchen"]);
    expect(selected()).toBe("Tax returncaptured here");
    expect(document.activeElement).toBe(input);
    expect(input.placeholder).toBe("Search contexts, or type a title for a new one…");
  });

  it("shows a voice note's preview and, without a hint, selects the new-context row", () => {
    const { selected } = renderPicker(fileCaptureActions(capture(null, null), fakeDeps()));
    expect(document.querySelector("[data-picker-preview]")?.textContent).toBe("Voice note");
    expect(selected()).toBe("Start a new context from this");
  });

  it("typing a title with no match and Enter starts a context with that title", async () => {
    const deps = fakeDeps();
    const { input, rows, onClose } = renderPicker(fileCaptureActions(capture("x", "b"), deps));
    fireEvent.change(input, { target: { value: "  Roof repair " } });
    expect(rows()).toEqual(["New context “Roof repair”"]);
    key(input, "Enter");
    await waitFor(() => expect(onClose).toHaveBeenCalledTimes(1));
    expect(deps.commands.capture.startContext).toHaveBeenCalledWith("cap1", "Roof repair");
    expect(deps.toaster.info).toHaveBeenCalledWith("Started “Roof repair”");
  });

  it("Enter on the new-context row with nothing typed starts one without a title", async () => {
    const deps = fakeDeps();
    const { input, onClose } = renderPicker(fileCaptureActions(capture("x", null), deps));
    key(input, "Enter");
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(deps.commands.capture.startContext).toHaveBeenCalledWith("cap1", null);
    expect(deps.toaster.info).toHaveBeenCalledWith("Started “Untitled context”");
  });

  it("arrows move without wrapping and Enter files into the selected context", async () => {
    const deps = fakeDeps();
    const { input, selected, onClose } = renderPicker(fileCaptureActions(capture("x", null), deps));
    key(input, "ArrowUp");
    expect(selected()).toBe("Start a new context from this");
    for (let i = 0; i < 5; i++) key(input, "ArrowDown");
    expect(selected()).toBe("Kitchen");
    key(input, "ArrowUp");
    key(input, "Enter");
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(deps.commands.capture.file).toHaveBeenCalledWith("cap1", "b");
    expect(deps.toaster.info).toHaveBeenCalledWith("Filed into “Tax return”");
  });

  it("typing selects the first row: the first match, with the new context last; no match selects the new context", () => {
    const { input, rows, selected } = renderPicker(fileCaptureActions(capture("x", "b"), fakeDeps()));
    fireEvent.change(input, { target: { value: "a" } });
    expect(rows()).toEqual(["Tax returncaptured here", "Garden plan", "New context “a”"]);
    expect(selected()).toBe("Tax returncaptured here");
    fireEvent.change(input, { target: { value: "aqq" } });
    expect(selected()).toBe("New context “aqq”");
    fireEvent.change(input, { target: { value: "a" } });
    expect(selected()).toBe("Tax returncaptured here");
    fireEvent.change(input, { target: { value: "" } });
    expect(selected()).toBe("Start a new context from this");
  });

  it("with “Garden shed build” present, “gard” and Enter file into it", async () => {
    const deps = fakeDeps();
    const onClose = vi.fn();
    const store = storeWith([summary("b", "Tax return", 20), summary("g", "Garden shed build", 5), summary("d", "Kitchen", 10)]);
    render(<ContextPickerDialog store={store} onClose={onClose} {...fileCaptureActions(capture("buy cedar boards", null), deps)} />);
    const input = screen.getByRole("combobox");
    fireEvent.change(input, { target: { value: "gard" } });
    key(input, "Enter");
    await waitFor(() => expect(onClose).toHaveBeenCalledTimes(1));
    expect(deps.commands.capture.file).toHaveBeenCalledWith("cap1", "g");
    expect(deps.commands.capture.startContext).not.toHaveBeenCalled();
    expect(deps.toaster.info).toHaveBeenCalledWith("Filed into “Garden shed build”");
  });

  it("Enter while an input method is composing does nothing", () => {
    const deps = fakeDeps();
    const { input, onClose } = renderPicker(fileCaptureActions(capture("x", null), deps));
    key(input, "Enter", { isComposing: true });
    key(input, "Enter", { keyCode: 229 });
    expect(deps.commands.capture.startContext).not.toHaveBeenCalled();
    expect(onClose).not.toHaveBeenCalled();
  });

  it("a failing command shows its message as an error and still closes", async () => {
    const deps = fakeDeps();
    deps.commands.capture.file.mockRejectedValueOnce(new Error("this voice capture has no text yet"));
    const { onClose } = renderPicker(fileCaptureActions(capture(null, "a"), deps));
    fireEvent.click(screen.getByText("Garden plan"));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(deps.toaster.error).toHaveBeenCalledWith("this voice capture has no text yet");
    expect(deps.toaster.info).not.toHaveBeenCalled();
  });

  it("a second Enter while the first call runs sends nothing more", async () => {
    const deps = fakeDeps();
    let finish!: () => void;
    deps.commands.capture.file.mockImplementationOnce(() => new Promise((done) => (finish = () => done({}))));
    const { input, onClose } = renderPicker(fileCaptureActions(capture("x", "a"), deps));
    key(input, "Enter");
    key(input, "Enter");
    await act(async () => finish());
    await waitFor(() => expect(onClose).toHaveBeenCalledTimes(1));
    expect(deps.commands.capture.file).toHaveBeenCalledTimes(1);
  });
});

describe("Move this thought to another context", () => {
  it("offers neither the thought's context nor finished ones, and no new-context row", () => {
    const { rows, input, selected } = renderPicker(moveNoteActions({ entryId: "e1", label: "the thought", fromContextId: "a" }, fakeDeps()));
    expect(rows()).toEqual(["Tax return", "Kitchen"]);
    expect(selected()).toBe("Tax return");
    expect(input.placeholder).toBe("Search contexts…");
    fireEvent.change(input, { target: { value: "launch" } });
    expect(rows()).toEqual([]);
    expect(screen.getByText("No matching context.")).toBeTruthy();
  });

  it("Enter with no match does nothing", () => {
    const deps = fakeDeps();
    const { input, onClose } = renderPicker(moveNoteActions({ entryId: "e1", label: "t", fromContextId: "a" }, deps));
    fireEvent.change(input, { target: { value: "zzz" } });
    key(input, "Enter");
    expect(onClose).not.toHaveBeenCalled();
    expect(deps.commands.entry.move).not.toHaveBeenCalled();
  });

  it("moves the thought and says where", async () => {
    const deps = fakeDeps();
    const { onClose } = renderPicker(moveNoteActions({ entryId: "e1", label: "t", fromContextId: "a" }, deps));
    fireEvent.click(screen.getByText("Kitchen"));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(deps.commands.entry.move).toHaveBeenCalledWith("e1", "d");
    expect(deps.toaster.info).toHaveBeenCalledWith(
      "Moved to “Kitchen”, with everything below it, at the bottom. It stays here crossed out; restore it from its menu.",
    );
  });
});
