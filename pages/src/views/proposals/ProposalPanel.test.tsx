// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeBridge, settle } from "../../frame/testing/fakeBridge";
import { uiStore } from "../../frame/ui/uiStore";
import { loadWorkspaceStore } from "../../frame/workspace/workspaceController";
import { layoutPanelIds } from "../../frame/workspace/validateWorkspace";
import { panel, workspaceOf } from "../../frame/workspace/workspaceFixtures";
import { workspaceStore } from "../../frame/workspace/workspaceStore";
import type { GenerationView } from "./generationView";
import { kDeleteQuestion, kDeleted, kNewNotebookSaved, kNotebookUpdated } from "./panelRules";
import { ProposalPanel } from "./ProposalPanel";
import { proposalNoticesStore } from "./noticesStore";
import { section, view } from "./viewFixtures";

let bridge: FakeBridge;
let shown: GenerationView;
let refusals: Record<string, string>;
const proposalPanel = panel("x", "proposal", { kind: "proposal", id: "g1" });

const toasts = () => uiStore.getState().toasts.map((t) => `${t.kind}: ${t.text}`);
const button = (name: string) => screen.queryByRole("button", { name }) as HTMLButtonElement | null;
const footerButtons = () =>
  [...document.querySelectorAll("[data-proposal-footer] button")].map((b) => b.textContent);

async function mount(v: GenerationView) {
  shown = v;
  render(<ProposalPanel panel={proposalPanel} />);
  await act(settle);
}

beforeAll(() => {
  localStorage.clear();
  loadWorkspaceStore(layoutPanelIds);
});

beforeEach(() => {
  bridge = new FakeBridge("main");
  refusals = {};
  bridge.handler = (call) => {
    if (refusals[call.cmd]) throw { code: "invalid", message: refusals[call.cmd] };
    if (call.cmd === "ai_conversion_approve") {
      shown = { ...shown, status: "applied", proposal: { ...shown.proposal!, notebook_id: "nb1" } };
      return null;
    }
    if (call.cmd === "proposal_delete") return null;
    return shown;
  };
  vi.stubGlobal("__morBridge", bridge.object);
  uiStore.setState({ dialog: null, toasts: [] });
  act(() => workspaceStore.setState({ ws: workspaceOf([panel("p", "context", { kind: "context", id: "a" }), proposalPanel]) }));
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe("the proposal panel", () => {
  it("marks the proposal seen on opening, shows its view and gives its tab the title", async () => {
    await mount(view({ edited_title: "Hull repairs, revised" }));
    expect(bridge.calls.map((c) => [c.cmd, c.args])).toEqual([["proposal_mark_seen", { id: "g1" }]]);
    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe("Hull repairs, revised");
    expect(proposalNoticesStore.getState().titles.g1).toBe("Hull repairs, revised");
    expect(screen.getByText("2 of 2 notes will be saved")).toBeTruthy();
  });

  it("shows a failed first load in place of the content", async () => {
    refusals.proposal_mark_seen = "not found: conversion g1";
    await mount(view());
    expect(document.querySelector("[data-proposal-failed]")?.textContent).toBe("not found: conversion g1");
    expect(document.querySelector("[data-proposal-footer]")).toBeNull();
  });

  it.each([
    ["in review", view(), ["Archive", "Delete proposal", "Leave for later", "Save as notebook"], true],
    ["updating a notebook", view({ updates: true }), ["Archive", "Delete proposal", "Leave for later", "Save the changes to the notebook"], true],
    ["archived", view({}, { archived: true }), ["Bring it back"], false],
    ["saved", view({ status: "applied" }, { notebook_id: "nb1" }), ["Archive", "Open the notebook"], false],
    ["saved in part", view({ status: "partly_applied" }, { notebook_id: "nb1" }), ["Archive", "Open the notebook"], false],
    ["discarded", view({ status: "discarded" }), ["Archive"], false],
  ])("%s: its footer, and moves only while it can change", async (_, v, buttons, moves) => {
    await mount(v);
    expect(footerButtons()).toEqual(buttons);
    expect(screen.queryAllByRole("button", { name: "Move up" }).length).toBe(moves ? 2 : 0);
  });

  it("keeps saving off while every section is left out or stale", async () => {
    await mount(view({ sections: [section("s1", { included: false }), section("s2", { stale: true })] }));
    expect(button("Save as notebook")!.disabled).toBe(true);
    expect(screen.getByText("0 of 2 notes will be saved")).toBeTruthy();
  });

  it.each([
    ["a new notebook", false, "Save as notebook", kNewNotebookSaved],
    ["changes to a notebook", true, "Save the changes to the notebook", kNotebookUpdated],
  ])("saves %s, shows the saved view and says so", async (_, updates, label, notice) => {
    await mount(view({ updates }));
    fireEvent.click(button(label)!);
    await act(settle);
    expect(bridge.calls.map((c) => c.cmd).slice(1)).toEqual(["ai_conversion_approve", "ai_conversion_get"]);
    expect(toasts()).toEqual([`info: ${notice}`]);
    expect(footerButtons()).toEqual(["Archive", "Open the notebook"]);
    expect(screen.getByText("Saved as a notebook")).toBeTruthy();
  });

  it("tells a refused save and leaves the view as it was", async () => {
    refusals.ai_conversion_approve = "invalid input: every section was left out";
    await mount(view());
    fireEvent.click(button("Save as notebook")!);
    await act(settle);
    expect(toasts()).toEqual(["error: invalid input: every section was left out"]);
    expect(button("Save as notebook")!.disabled).toBe(false);
  });

  it("deletes only after the confirmation, then closes", async () => {
    await mount(view());
    fireEvent.click(button("Delete proposal")!);
    expect(screen.getByText(kDeleteQuestion)).toBeTruthy();
    fireEvent.click(button("Keep it")!);
    expect(footerButtons()).toEqual(["Archive", "Delete proposal", "Leave for later", "Save as notebook"]);
    fireEvent.click(button("Delete proposal")!);
    fireEvent.click(button("Delete proposal")!);
    await act(settle);
    expect(bridge.calls.filter((c) => c.cmd === "proposal_delete")).toHaveLength(1);
    expect(toasts()).toEqual([`info: ${kDeleted}`]);
    expect(workspaceStore.getState().ws.instances.x).toBeUndefined();
  });

  it("shows a move the command refuses as its text, the view unchanged", async () => {
    refusals.proposal_move = "invalid input: notes nest at most 4 levels deep";
    await mount(view());
    const downs = screen.getAllByRole("button", { name: "Move down" }) as HTMLButtonElement[];
    expect(downs.map((b) => b.disabled)).toEqual([false, true]);
    fireEvent.click(downs[0]);
    await act(settle);
    expect(bridge.calls.at(-1)).toMatchObject({ cmd: "proposal_move", args: { section_id: "s1", parent: null, index: 1 } });
    expect(toasts()).toEqual(["error: invalid input: notes nest at most 4 levels deep"]);
    expect([...document.querySelectorAll("[data-proposal-section]")].map((e) => e.getAttribute("data-proposal-section"))).toEqual(["s1", "s2"]);
  });

  it("archives through the busy wrapper and shows the reply", async () => {
    await mount(view());
    bridge.handler = (call) => (call.cmd === "proposal_archive" ? view({}, { archived: true }) : shown);
    fireEvent.click(button("Archive")!);
    await act(settle);
    expect(bridge.calls.at(-1)).toMatchObject({ cmd: "proposal_archive", args: { id: "g1", archived: true } });
    expect(footerButtons()).toEqual(["Bring it back"]);
    expect(screen.getByText("Archived")).toBeTruthy();
  });

  it("says why a deleted or archived context does not open", async () => {
    await mount(view({}, { contexts: [{ context_id: "a", title: "Boatyard", role: "origin", state: "deleted" }] }));
    fireEvent.click(document.querySelector("[data-draws-on=a]")!);
    expect(toasts()).toEqual(["info: “Boatyard” is deleted. Restore it from Recently deleted, in Settings to open it."]);
    expect(screen.getByText("(started here)")).toBeTruthy();
  });
});
