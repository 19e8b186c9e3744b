// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { environmentStore } from "../../frame/app/environmentStore";
import { MenuItem } from "../../frame/controls";
import { flushAll } from "../../frame/store/flushRegistry";
import { FakeBridge, settle } from "../../frame/testing/fakeBridge";
import { uiStore } from "../../frame/ui/uiStore";
import { loadWorkspaceStore } from "../../frame/workspace/workspaceController";
import { layoutPanelIds } from "../../frame/workspace/validateWorkspace";
import { panel, workspaceOf } from "../../frame/workspace/workspaceFixtures";
import { workspaceStore } from "../../frame/workspace/workspaceStore";
import { ContextPanelHeader } from "./ContextPanelHeader";
import { PanelHeaderPlace } from "./PanelHeaderPlace";
import type { StreamData } from "../../frame/sessions/streamSessions";
import { registerHeaderMenuItems } from "./headerSlots";
import type { PanelHead } from "./panelHead";

let bridge: FakeBridge;
let refuse: string | null;
const autosaves = () => bridge.calls.filter((c) => c.cmd === "context_autosave").map((c) => c.args as Record<string, unknown>);

function head(id: string, fields: Partial<PanelHead["context"]> = {}, rest: Partial<PanelHead> = {}): PanelHead {
  return {
    context: { id, title: `Title of ${id}`, next_action: "", current_state: "", last_active_at: 1, ...fields },
    parent: null,
    children: [],
    resume: null,
    references: [],
    links: [],
    ...rest,
  };
}

function Header({ of }: { of: PanelHead }) {
  return <ContextPanelHeader head={of as never} panelId="p" filter={{}} onFilter={() => {}} />;
}

beforeAll(() => {
  localStorage.clear();
  loadWorkspaceStore(layoutPanelIds);
});

beforeEach(() => {
  vi.useFakeTimers({ shouldAdvanceTime: true });
  bridge = new FakeBridge("main");
  refuse = null;
  bridge.handler = (call) => {
    if (call.cmd === "context_autosave" && refuse) throw { code: "not_found", message: refuse };
    return null;
  };
  vi.stubGlobal("__morBridge", bridge.object);
  uiStore.setState({ dialog: null, toasts: [] });
  environmentStore.store.setState({ env: { tutorial: false, tutorial_supported: true, fresh: false } });
  act(() => workspaceStore.setState({ ws: workspaceOf([panel("p", "context", null), panel("q", "context", null)], { primary: "p" }) }));
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const title = () => screen.getByRole("textbox", { name: "Context title" }) as HTMLInputElement;
const field = (name: string) => document.querySelector(`[data-field="${name}"]`) as HTMLInputElement | null;

describe("the context panel's header fields", () => {
  it("saves text typed into State to the first context when the panel switches to another", async () => {
    const { rerender } = render(<Header of={head("first", { current_state: "calm" })} />);
    fireEvent.change(field("current_state")!, { target: { value: "stormy" } });
    rerender(<Header of={head("second", { current_state: "" })} />);
    await settle();
    expect(autosaves()).toEqual([{ id: "first", patch: { current_state: "stormy" }, settle: true }]);
    expect(field("current_state")).toBeNull();
  });

  it("sends nothing for a cleared title and shows the stored one again when it is left", async () => {
    render(<Header of={head("c", { title: "Lantern repairs" })} />);
    fireEvent.change(title(), { target: { value: "  " } });
    fireEvent.blur(title());
    await vi.advanceTimersByTimeAsync(1000);
    expect(title().value).toBe("Lantern repairs");
    expect(autosaves()).toEqual([]);
  });

  it("keeps a title whose save failed, shows the reason and reports it to a later flush of the page", async () => {
    refuse = "this context was deleted";
    render(<Header of={head("c", { title: "Lantern repairs" })} />);
    fireEvent.change(title(), { target: { value: "Lantern repairs, part two" } });
    await vi.advanceTimersByTimeAsync(600);
    expect(title().value).toBe("Lantern repairs, part two");
    expect(uiStore.getState().toasts.map((t) => [t.kind, t.text])).toEqual([["error", "this context was deleted"]]);
    expect(await flushAll()).toEqual({ failed: 1, message: "this context was deleted" });
    expect(autosaves().map((a) => a.settle)).toEqual([false, true]);
  });

  it("shows Next and State only when they hold text or the details are open, and never in the tutorial", () => {
    const { rerender } = render(<Header of={head("c", { next_action: "call the glazier" })} />);
    expect(field("next_action")?.value).toBe("call the glazier");
    expect(field("current_state")).toBeNull();
    act(() =>
      workspaceStore.setState({ ws: workspaceOf([panel("p", "context", null, { details: true })], { primary: "p" }) }),
    );
    rerender(<Header of={head("c", { next_action: "call the glazier" })} />);
    expect(field("current_state")).not.toBeNull();
    act(() => environmentStore.store.setState({ env: { tutorial: true, tutorial_supported: true, fresh: false } }));
    expect(field("next_action")).toBeNull();
    expect(field("current_state")).toBeNull();
  });

  it("redraws no input for a new head equal to the last one, and redraws the one whose value changed", () => {
    // React hands a host element a new props object whenever its component drew it again.
    const drawn = (input: Element) => {
      const key = Object.keys(input).find((k) => k.startsWith("__reactProps$"))!;
      return (input as unknown as Record<string, unknown>)[key];
    };
    const { rerender } = render(<Header of={head("c", { next_action: "sand the frame" })} />);
    const inputs = () => [title(), field("next_action")!];
    const before = inputs().map(drawn);
    rerender(<Header of={head("c", { next_action: "sand the frame" })} />);
    expect(inputs().map(drawn)).toEqual(before);
    rerender(<Header of={head("c", { next_action: "oil the hinges" })} />);
    const after = inputs().map(drawn);
    expect(after[0]).toBe(before[0]);
    expect(after[1]).not.toBe(before[1]);
  });
});

describe("the context menu", () => {
  const openMenu = async () => {
    fireEvent.keyDown(screen.getByRole("button", { name: "Context actions" }), { key: "ArrowDown" });
    return (await screen.findByRole("menu")).textContent ?? "";
  };

  it("offers Reopen for a finished context and Complete and Abandon otherwise, and opens their dialogs", async () => {
    const { unmount } = render(<Header of={head("c", { finished: "completed" })} />);
    expect(screen.getByText("Completed")).toBeTruthy();
    let text = await openMenu();
    expect(text).toContain("Reopen…");
    expect(text).not.toContain("Complete…");
    fireEvent.click(screen.getByRole("menuitem", { name: "Reopen…" }));
    expect(uiStore.getState().dialog).toEqual({ type: "finish", contextId: "c", how: "reopen" });
    unmount();
    render(<Header of={head("d")} />);
    text = await openMenu();
    expect(text).toContain("Complete…");
    expect(text).toContain("Abandon…");
    fireEvent.click(screen.getByRole("menuitem", { name: "Delete context…" }));
    expect(uiStore.getState().dialog).toEqual({ type: "delete-context", contextId: "d", title: "Title of d" });
  });

  it("shows the items other parts register, and none for a slot nobody filled", async () => {
    const undo = registerHeaderMenuItems("notebooks", ({ head: h }) => <MenuItem>New notebook for {h.context.title}</MenuItem>);
    render(<Header of={head("c", {}, { children: [{ id: "k", title: "Kid" }], references: [{ id: "r", kind: "url" }, { id: "s", kind: "attachment" }] })} />);
    const text = await openMenu();
    undo();
    expect(text).toContain("New notebook for Title of c");
    expect(text).not.toContain("Attach files…");
    expect(screen.getByRole("menuitem", { name: /Show details/ }).textContent).toBe("Show details2");
    fireEvent.click(screen.getByRole("menuitem", { name: "Connect to…" }));
    expect(uiStore.getState().dialog).toEqual({ type: "link", subject: { type: "context", id: "c", label: "Title of c" } });
  });
});

describe("the card in a panel", () => {
  const data = (of: PanelHead): StreamData =>
    ({ head: of, win: null, filter: null, status: "ready", loadingOlder: false, loadingNewer: false }) as unknown as StreamData;
  const resume = (note: string | null, newNotes: number) => ({
    resume: { checkpoint: { id: "k", kind: "auto" as const, note, created_at: Date.now() - 5000 }, planned: "", new_notes: newNotes },
  });
  const card = () => document.querySelector('section[aria-label="Where you left off"]');

  it("shows only while it has something to say, hides on Hide, and shows again for the context shown anew", () => {
    const place = (of: PanelHead) => <PanelHeaderPlace key={of.context.id} panelId="p" data={data(of)} filter={{}} onFilter={() => {}} />;
    const { rerender } = render(place(head("a", {}, resume(null, 0))));
    expect(card()).toBeNull();
    rerender(place(head("a", {}, resume("left at the pier", 1))));
    expect(card()?.textContent).toContain("Where you left off · Left here · just now");
    expect(card()?.textContent).toContain("“left at the pier”");
    expect(card()?.querySelector("[data-resume-last]")?.textContent).toBe("1 note since");
    fireEvent.click(screen.getByRole("button", { name: "Hide" }));
    expect(card()).toBeNull();
    rerender(place(head("b", {}, resume("elsewhere", 0))));
    expect(card()).not.toBeNull();
    rerender(place(head("a", {}, resume("left at the pier", 1))));
    expect(card()).not.toBeNull();
  });
});
