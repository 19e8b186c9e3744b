// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeBridge } from "../../frame/testing/fakeBridge";
import { uiStore } from "../../frame/ui/uiStore";
import { loadWorkspaceStore } from "../../frame/workspace/workspaceController";
import { layoutPanelIds } from "../../frame/workspace/validateWorkspace";
import { panel, workspaceOf } from "../../frame/workspace/workspaceFixtures";
import { workspaceStore } from "../../frame/workspace/workspaceStore";
import { registerPanelType } from "../../frame/workspace/panelRegistry";
import { proposalPanelType } from "../proposals";
import type { ConversionListItem } from "./conversionRows";
import { KnowledgeHome } from "./KnowledgeHome";

const conversion = (id: string, fields: Partial<ConversionListItem> = {}): ConversionListItem => ({
  id,
  context_id: "c1",
  context_title: "Beehives",
  title: `Conversion ${id}`,
  status: "review",
  exploration_id: null,
  updated_at: 1,
  updates: false,
  proposed_by: null,
  ...fields,
});

const row = (id: string) => document.querySelector(`[data-knowledge-conversion="${id}"]`) as HTMLButtonElement;

beforeAll(() => {
  registerPanelType(proposalPanelType);
  localStorage.clear();
  loadWorkspaceStore(layoutPanelIds);
});

beforeEach(() => {
  vi.stubGlobal("__morBridge", new FakeBridge("main").object);
  uiStore.setState({ dialog: null, view: "knowledge" });
  act(() => workspaceStore.setState({ ws: workspaceOf([panel("p", "context", { kind: "context", id: "c1" })], { primary: "p" }) }));
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe("the Knowledge home's conversions", () => {
  it("lists each with its line and its status label, and none at all when there are none", () => {
    const { rerender } = render(<KnowledgeHome notebooks={[]} conversions={[]} />);
    expect(document.body.textContent).not.toContain("Conversions");
    rerender(
      <KnowledgeHome
        notebooks={[]}
        conversions={[
          conversion("a", { proposed_by: "Quillmate" }),
          conversion("b", { status: "running", updates: true, title: "" }),
          conversion("c", { status: "failed" }),
        ]}
      />,
    );
    expect(row("a").textContent).toBe("Conversion aproposed by QuillmateDraft ready for review");
    expect(row("b").textContent).toBe("Beehivesupdate, from BeehivesUpdating");
    expect(row("c").textContent).toBe("Conversion cfrom BeehivesFailed");
  });

  it("opens a proposal in its panel beside its context, in the Working view", () => {
    render(<KnowledgeHome notebooks={[]} conversions={[conversion("g7", { proposed_by: "Quillmate" })]} />);
    fireEvent.click(row("g7"));
    const opened = Object.values(workspaceStore.getState().ws.instances).filter((p) => p.type === "proposal");
    expect(opened.map((p) => p.subject)).toEqual([{ kind: "proposal", id: "g7" }]);
    expect(uiStore.getState().view).toBe("working");
    expect(uiStore.getState().dialog).toBeNull();
  });

  it.each([
    ["a new notebook's", conversion("g8"), { type: "convert", contextId: "c1", conversionId: "g8", notebookId: null }],
    [
      "an update's, with its notebook",
      conversion("g9", { updates: true, exploration_id: "nb2" }),
      { type: "convert", contextId: "c1", conversionId: "g9", notebookId: "nb2" },
    ],
  ])("opens %s conversion in the conversion dialog", (_, item, request) => {
    render(<KnowledgeHome notebooks={[]} conversions={[item]} />);
    fireEvent.click(row(item.id));
    expect(uiStore.getState().dialog).toEqual(request);
    expect(Object.values(workspaceStore.getState().ws.instances).some((p) => p.type === "proposal")).toBe(false);
  });
});
