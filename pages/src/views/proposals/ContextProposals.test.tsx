// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { dataStore } from "../../frame/store/dataStore";
import { FakeBridge, settle } from "../../frame/testing/fakeBridge";
import { ContextProposals } from "./ContextProposals";
import { ctx, proposal } from "./proposalFixtures";
import type { ProposalListItem } from "./proposalTypes";

let bridge: FakeBridge;
let listed: ProposalListItem[];

beforeEach(() => {
  bridge = new FakeBridge("main");
  listed = [];
  bridge.handler = (call) => (call.cmd === "proposal_list" ? listed : null);
  vi.stubGlobal("__morBridge", bridge.object);
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

async function mount(items: ProposalListItem[], contextId = "a") {
  listed = items;
  const shown = render(<ContextProposals contextId={contextId} />);
  await act(settle);
  return shown;
}

const toggle = () => fireEvent.click(screen.getByRole("button", { name: /Proposals/ }));

describe("a context's proposals line", () => {
  it("asks for the context's proposals with the archived ones", async () => {
    await mount([]);
    expect(bridge.calls.map((c) => [c.cmd, c.args])).toEqual([["proposal_list", { context_id: "a", include_archived: true }]]);
  });

  it("shows nothing when every proposal was saved completely or deleted", async () => {
    const { container } = await mount([proposal("1", { status: "applied", unread: false }), proposal("2", { status: "discarded" })]);
    expect(container.innerHTML).toBe("");
  });

  it("keeps one saved in part, with its chip, and counts the new ones", async () => {
    await mount([proposal("1", { status: "partly_applied", unread: false }), proposal("2")]);
    expect(screen.getByRole("button", { name: /Proposals/ }).getAttribute("aria-expanded")).toBe("false");
    expect(document.querySelector("[data-proposals-new]")?.textContent).toBe("1 new");
    toggle();
    expect(screen.getByText("Saved as a notebook in part")).toBeTruthy();
    expect(screen.getAllByText("New")).toHaveLength(1);
  });

  it("after the last active one is archived: 'Nothing active.' and the switch to the archived one", async () => {
    await mount([proposal("1")]);
    toggle();
    listed = [proposal("1", { archived: true })];
    await act(async () => {
      dataStore.getState().touch({ knowledge: true });
      await settle();
    });
    expect(screen.getByText("Nothing active.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Show archived (1)" }));
    expect(document.querySelector("[data-context-proposal='1']")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Show the active ones" }));
    expect(screen.getByText("Nothing active.")).toBeTruthy();
  });

  it("names the other contexts a proposal also draws on", async () => {
    await mount([proposal("1", { contexts: [ctx("a", { role: "origin" }), ctx("b", { title: "Rigging" }), ctx("c", { title: "" })] })], "b");
    toggle();
    expect(screen.getByText("Quillmate · a notebook · 2 notes · also draws on Context a, a deleted context")).toBeTruthy();
  });
});
