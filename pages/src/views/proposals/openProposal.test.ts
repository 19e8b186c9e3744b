import { describe, expect, it } from "vitest";
import type { PanelInstance, PanelSubject } from "../../frame/workspace/workspace";
import { createProposalOpener } from "./openProposal";
import { ctx, proposal } from "./proposalFixtures";

/** A workspace of panels by subject: opening a subject that is shown reveals its panel. */
function fakeWorkspace(shownContexts: string[] = []) {
  const panels: PanelInstance[] = shownContexts.map((id) => ({
    id: `ctx-${id}`,
    type: "context",
    subject: { kind: "context", id },
    state: {},
  }));
  const steps: string[] = [];
  const opener = createProposalOpener({
    showWorkingView: () => steps.push("working"),
    findContextPanel: (id) => panels.find((p) => p.type === "context" && p.subject?.id === id),
    revealPanel: (id) => steps.push(`reveal ${id}`),
    openPanel: (type: string, subject: PanelSubject) => {
      const shown = panels.find((p) => p.type === type && p.subject?.id === subject.id);
      if (shown) {
        steps.push(`reveal ${shown.id}`);
        return shown;
      }
      const made = { id: `${type}-${subject.id}`, type, subject, state: {} };
      panels.push(made);
      steps.push(`open ${made.id}`);
      return made;
    },
  });
  return { ...opener, steps, panels };
}

describe("opening a proposal", () => {
  it("shows the first live context beside it when its origin is deleted", () => {
    const ws = fakeWorkspace();
    ws.openProposal(proposal("p", { contexts: [ctx("a", { role: "origin", state: "deleted" }), ctx("b"), ctx("c")] }));
    expect(ws.steps).toEqual(["working", "open context-b", "open proposal-p"]);
  });

  it("opens only the panel when none of its contexts is live", () => {
    const ws = fakeWorkspace();
    ws.openProposal(proposal("p", { contexts: [ctx("a", { state: "deleted" }), ctx("b", { state: "archived" })] }));
    expect(ws.steps).toEqual(["working", "open proposal-p"]);
  });

  it("keeps the context it was opened from beside it, even when that is not the origin", () => {
    const ws = fakeWorkspace(["a", "b"]);
    ws.openProposal(proposal("p", { contexts: [ctx("a", { role: "origin" }), ctx("b")] }), "b");
    expect(ws.steps).toEqual(["working", "reveal ctx-b", "open proposal-p"]);
  });

  it("reveals a proposal that is open already, never a second panel", () => {
    const ws = fakeWorkspace(["a"]);
    const item = proposal("p");
    const first = ws.openProposal(item);
    const second = ws.openProposal(item);
    expect(second).toBe(first);
    expect(ws.panels.filter((p) => p.type === "proposal")).toHaveLength(1);
    expect(ws.steps).toEqual(["working", "reveal ctx-a", "open proposal-p", "working", "reveal ctx-a", "reveal proposal-p"]);
  });

  it("with only an id and an origin, as the Knowledge view passes it, shows that origin", () => {
    const ws = fakeWorkspace();
    ws.openProposal({ id: "p", origin_context_id: "a" });
    expect(ws.steps).toEqual(["working", "open context-a", "open proposal-p"]);
  });

  it("reveals a context on its own", () => {
    const ws = fakeWorkspace(["a"]);
    ws.revealContext("a");
    ws.revealContext("b");
    expect(ws.steps).toEqual(["working", "reveal ctx-a", "working", "open context-b"]);
  });
});
