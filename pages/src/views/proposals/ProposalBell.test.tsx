// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { dataStore } from "../../frame/store/dataStore";
import { FakeBridge, settle } from "../../frame/testing/fakeBridge";
import { proposalNoticesStore } from "./noticesStore";
import { proposal } from "./proposalFixtures";
import { ProposalBell } from "./ProposalBell";
import { kNoNotices } from "./proposalLists";

let bridge: FakeBridge;
let notices: unknown[];
const noticeCalls = () => bridge.calls.filter((c) => c.cmd === "proposal_notices").length;
const bell = () => document.querySelector("[data-proposal-bell]") as HTMLButtonElement;

beforeEach(() => {
  vi.useFakeTimers({ shouldAdvanceTime: true });
  bridge = new FakeBridge("main");
  notices = [];
  bridge.handler = (call) => (call.cmd === "proposal_notices" ? notices : []);
  vi.stubGlobal("__morBridge", bridge.object);
  proposalNoticesStore.setState({ notices: [], counts: {} });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

async function mountWith(n: number) {
  notices = Array.from({ length: n }, (_, i) => proposal(`p${i}`, { title: `Proposal number ${i}` }));
  render(<ProposalBell />);
  await act(async () => {
    vi.advanceTimersByTime(250);
    await settle();
  });
}

function openMenu() {
  fireEvent.pointerDown(bell(), { button: 0, ctrlKey: false, pointerType: "mouse" });
}

describe("the proposal bell", () => {
  it("with 13 notices: a badge of 13, 12 entries and the line for 1 more", async () => {
    await mountWith(13);
    expect(bell().getAttribute("aria-label")).toBe("13 new proposals from AI apps");
    expect(document.querySelector("[data-proposal-badge]")?.textContent).toBe("13");
    openMenu();
    expect(document.querySelectorAll("[data-proposal-notice]")).toHaveLength(12);
    expect(screen.getByText("and 1 more: open them from their contexts")).toBeTruthy();
  });

  it("with 100 notices the badge reads 99+", async () => {
    await mountWith(100);
    expect(document.querySelector("[data-proposal-badge]")?.textContent).toBe("99+");
  });

  it.each([
    [0, "Proposals from AI apps", "No new proposals from AI apps"],
    [1, "1 new proposal from AI apps", "1 new proposal from AI apps"],
    [2, "2 new proposals from AI apps", "2 new proposals from AI apps"],
  ])("with %i notices its label and tooltip", async (n, label, tooltip) => {
    await mountWith(n);
    expect(bell().getAttribute("aria-label")).toBe(label);
    expect(bell().title).toBe(tooltip);
    expect(document.querySelector("[data-proposal-badge]") === null).toBe(n === 0);
  });

  it("with none, the menu says how proposals arrive", async () => {
    await mountWith(0);
    openMenu();
    expect(screen.getByText(kNoNotices)).toBeTruthy();
  });

  it("refreshes once, 250 ms after a burst of changes", async () => {
    await mountWith(1);
    expect(noticeCalls()).toBe(1);
    await act(async () => {
      for (let i = 0; i < 6; i++) {
        dataStore.getState().touch({ knowledge: true });
        vi.advanceTimersByTime(50);
      }
      await settle();
    });
    expect(noticeCalls()).toBe(1);
    await act(async () => {
      vi.advanceTimersByTime(250);
      await settle();
    });
    expect(noticeCalls()).toBe(2);
  });
});
