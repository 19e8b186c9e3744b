// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeBridge } from "../../frame/testing/fakeBridge";
import { uiStore } from "../../frame/ui/uiStore";
import { kDraftEditedEvent } from "./draftCommands";
import { draftSection, draftView } from "./draftFixtures";
import { DraftReview } from "./DraftReview";
import { DraftSectionCard } from "./DraftSectionCard";
import type { GenerationView } from "./generationView";

let bridge: FakeBridge;
let answers: Record<string, (args: Record<string, unknown>) => unknown>;
const sent = (cmd: string) => bridge.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
const toasts = () => uiStore.getState().toasts.map((t) => `${t.kind}: ${t.text}`);
const button = (name: string | RegExp) => screen.getByRole("button", { name });
const noButton = (name: string | RegExp) => expect(screen.queryByRole("button", { name })).toBeNull();

beforeEach(() => {
  bridge = new FakeBridge("main");
  answers = {};
  bridge.handler = (call) => (answers[call.cmd] ?? (() => null))(call.args as Record<string, unknown>);
  vi.stubGlobal("__morBridge", bridge.object);
  uiStore.setState({ dialog: null, toasts: [] });
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

/** The review as the dialog holds it: every reply replaces the view. */
function Holder({ first }: { first: GenerationView }) {
  const [view, setView] = useState(first);
  return <DraftReview view={view} onView={setView} />;
}
describe("the draft review", () => {
  it("sends a blank title as null and a changed one trimmed, and takes the reply", async () => {
    answers.ai_conversion_draft_title = (args) => draftView({ edited_title: (args.title as string | null) ?? null });
    render(<Holder first={draftView()} />);
    const field = document.querySelector<HTMLInputElement>("[data-draft-title]")!;
    expect(field.value).toBe("Firing notes");
    fireEvent.change(field, { target: { value: "  Cone six  " } });
    fireEvent.blur(field);
    await waitFor(() => expect(field.value).toBe("Cone six"));
    fireEvent.blur(field);
    fireEvent.change(field, { target: { value: "   " } });
    fireEvent.blur(field);
    await waitFor(() => expect(field.value).toBe("Firing notes"));
    expect(sent("ai_conversion_draft_title")).toEqual([
      { id: "g1", title: "Cone six" },
      { id: "g1", title: null },
    ]);
  });

  it("leaves a section out through the program, dispatches the edit event and counts nothing to approve", async () => {
    answers.ai_conversion_draft_edit = () => draftView({ sections: [draftSection("s1", { included: false })] });
    const edited = vi.fn();
    window.addEventListener(kDraftEditedEvent, edited);
    render(<Holder first={draftView()} />);
    expect(button("Approve and create notebook").hasAttribute("disabled")).toBe(false);
    fireEvent.click(screen.getByRole("checkbox", { name: "Leave out" }));
    await waitFor(() => expect(document.querySelector("[data-draft-section]")?.getAttribute("data-included")).toBe("false"));
    window.removeEventListener(kDraftEditedEvent, edited);
    expect(sent("ai_conversion_draft_edit")).toEqual([{ edit: { proposal_id: "s1", reset: false, included: false } }]);
    expect(edited).toHaveBeenCalledTimes(1);
    expect(document.querySelector("[data-draft-count]")?.textContent).toBe("0 of 1 section will be written");
    expect(button("Approve and create notebook").hasAttribute("disabled")).toBe(true);
  });

  it("keeps the view and says why when an edit fails", async () => {
    answers.ai_conversion_draft_edit = () => {
      throw new Error("the draft is no longer in review");
    };
    render(<Holder first={draftView()} />);
    fireEvent.click(screen.getByRole("checkbox", { name: "Leave out" }));
    await waitFor(() => expect(toasts()).toEqual(["error: the draft is no longer in review"]));
    expect(document.querySelector("[data-draft-section]")?.getAttribute("data-included")).toBe("true");
  });

  it("edits a section's title and text and closes the editor on success", async () => {
    answers.ai_conversion_draft_edit = () => draftView({ sections: [draftSection("s1", { edited_body: "Slow cool" })] });
    render(<Holder first={draftView()} />);
    fireEvent.click(button("Edit"));
    fireEvent.change(screen.getByRole("textbox", { name: "Section text" }), { target: { value: "Slow cool" } });
    fireEvent.click(button("Save edits"));
    await waitFor(() => expect(screen.queryByRole("textbox", { name: "Section text" })).toBeNull());
    expect(sent("ai_conversion_draft_edit")).toEqual([
      { edit: { proposal_id: "s1", reset: false, title: "Section s1", body: "Slow cool" } },
    ]);
    expect(screen.getByText("edited by you")).toBeTruthy();
    fireEvent.click(button("Undo my edits"));
    await waitFor(() => expect(sent("ai_conversion_draft_edit")).toHaveLength(2));
    expect(sent("ai_conversion_draft_edit")[1]).toEqual({ edit: { proposal_id: "s1", reset: true } });
  });

  it("lets a section replacing an edited note in only after its change was looked at and accepted", async () => {
    const section = draftSection("s1", {
      op: "replace",
      target_title: "Glazes",
      current_body: "mine\nshared",
      body: "theirs\nshared",
      replaces_your_edits: true,
      included: false,
    });
    answers.ai_conversion_draft_edit = (args) => {
      const accept = (args.edit as { accept_replacement?: boolean }).accept_replacement === true;
      return draftView({ updates: true, sections: [{ ...section, diff_accepted: accept, included: accept }] });
    };
    render(<Holder first={draftView({ updates: true, sections: [section] })} />);
    expect(screen.queryByRole("checkbox", { name: "Leave out" })).toBeNull();
    expect(button("Approve and update notebook").hasAttribute("disabled")).toBe(true);
    fireEvent.click(button("Review the change"));
    expect([...document.querySelectorAll("[data-diff]")].map((l) => l.textContent)).toEqual(["− mine", "+ theirs", "  shared"]);
    fireEvent.click(button("Accept this replacement"));
    await waitFor(() => expect(button("Keep my note instead")).toBeTruthy());
    expect(button("Approve and update notebook").hasAttribute("disabled")).toBe(false);
    expect(sent("ai_conversion_draft_edit")).toEqual([{ edit: { proposal_id: "s1", reset: false, accept_replacement: true } }]);
  });

  it.each([
    [false, "The notebook was updated, except sections whose notes changed meanwhile.", "partly_applied"],
    [false, "The notebook was updated.", "applied"],
    [true, "The notebook was updated.", null],
  ])("approving an update (check failing: %s) says %j", async (checkFails, notice, status) => {
    answers.ai_conversion_approve = () => "nb1";
    answers.ai_conversion_get = () => {
      if (checkFails) throw new Error("gone");
      return draftView({ updates: true, status: status as GenerationView["status"] });
    };
    uiStore.setState({ dialog: { type: "convert", notebookId: "nb1" } });
    render(<Holder first={draftView({ updates: true })} />);
    fireEvent.click(button("Approve and update notebook"));
    await waitFor(() => expect(uiStore.getState().dialog).toBeNull());
    expect(toasts()).toEqual([`info: ${notice}`]);
  });

  it("asks before discarding and closes after it", async () => {
    uiStore.setState({ dialog: { type: "convert", contextId: "c1" } });
    render(<Holder first={draftView()} />);
    fireEvent.click(button("Discard draft"));
    expect(screen.getByText(/Discard\? No notebook is created\. The record of what was sent is kept\./)).toBeTruthy();
    fireEvent.click(button("Keep"));
    expect(sent("ai_conversion_discard")).toEqual([]);
    fireEvent.click(button("Discard draft"));
    fireEvent.click(button("Discard"));
    await waitFor(() => expect(uiStore.getState().dialog).toBeNull());
    expect(sent("ai_conversion_discard")).toEqual([{ id: "g1" }]);
  });

  it("draws a Markdown image as a link and raw HTML as text", { timeout: 15_000 }, async () => {
    const body = '![kiln](http://127.0.0.1:9/x.png)\n\n<img src="http://127.0.0.1:9/y.png"> <b>bold</b>';
    render(<Holder first={draftView({ sections: [draftSection("s1", { body })] })} />);
    // The Markdown code loads on first use, which takes a while on a busy machine.
    await screen.findByText("Image: kiln", {}, { timeout: 10_000 });
    const card = document.querySelector("[data-draft-body]")!;
    expect(card.querySelector("img, b")).toBeNull();
    expect(card.textContent).toContain('<img src="http://127.0.0.1:9/y.png">');
  });
});

describe("the section card as the proposal panel uses it", () => {
  it("read-only: no edit, no undo, no moves, and a Leave out box that cannot change", () => {
    const move = vi.fn();
    const possible = { up: true, down: true, indent: true, outdent: true };
    render(
      <DraftSectionCard
        section={draftSection("s1", { edited_body: "x", replaces_your_edits: true })}
        onView={() => {}}
        updates={false}
        readOnly
        arrangement={{ possible, move }}
      />,
    );
    noButton("Edit");
    noButton("Undo my edits");
    noButton("Move up");
    expect((screen.getByRole("checkbox", { name: "Leave out" }) as HTMLInputElement).disabled).toBe(true);
  });

  it("indents by its depth and hands each possible move to the arrangement", () => {
    const move = vi.fn();
    render(
      <DraftSectionCard
        section={draftSection("s1")}
        onView={() => {}}
        updates={false}
        depth={2}
        arrangement={{ possible: { up: false, down: true, indent: true, outdent: false }, move }}
      />,
    );
    expect(document.querySelector<HTMLElement>("[data-draft-section]")?.style.marginLeft).toBe("40px");
    expect(button("Move up").hasAttribute("disabled")).toBe(true);
    expect(button("Take it out of its parent").hasAttribute("disabled")).toBe(true);
    act(() => button("Put it beneath the note above").click());
    act(() => button("Move down").click());
    expect(move.mock.calls).toEqual([["indent"], ["down"]]);
  });

  it("opens its sources where they are, and says so where a source is gone or archived", async () => {
    const source = (id: string, over: object) => ({
      source_type: "entry",
      source_id: id,
      rev: 1,
      current_rev: 1,
      context_id: "c1",
      context_title: "Kiln schedule",
      label: `thought ${id}`,
      kind: null,
      available: true,
      notebook_id: null,
      archived: false,
      ...over,
    });
    const sources = [source("t1", { available: false }), source("t2", { archived: true, context_title: null }), source("t3", {})];
    answers.entry_threads = () => ({ threads: [], links: [] });
    render(<DraftSectionCard section={draftSection("s1", { sources })} onView={() => {}} updates={false} />);
    fireEvent.click(button("Sources: 3 thoughts in Kiln schedule"));
    fireEvent.click(button("Thought · Kiln schedule: thought t1 (no longer there)"));
    fireEvent.click(button("Thought: thought t2"));
    fireEvent.click(button("Thought · Kiln schedule: thought t3"));
    expect(toasts()).toEqual([
      "info: That is no longer there (deleted). Restore it from Recently deleted, in Settings, to see it.",
      "info: That is in “a context”, which is in the Archive. Restore the context to see it there.",
    ]);
    await waitFor(() => expect(sent("entry_threads")).toEqual([{ ids: ["t3"] }]));
  });
});
