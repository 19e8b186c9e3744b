// The proposal pages' own work in Chromium over the real modules: the panel's first render of a
// proposal of 40 sections, and a refresh of the bell's store with 200 notices and 500 counts
// when nothing changed (the replies come at once, so the time is the page's own).
// No JSX here, so the bench entry needs no transform of its own.
import { createElement } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { ProposalContent } from "@pages/views/proposals/ProposalContent";
import { createProposalNoticesStore, refreshProposalNotices } from "@pages/views/proposals/noticesStore";
import type { GenerationView } from "@pages/views/proposals/generationView";
import type { ProposalListItem } from "@pages/views/proposals/proposalTypes";

function median(samples: number[]): number {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const contexts = [
  { context_id: "c1", title: "Harbour works", role: "origin", state: null },
  { context_id: "c2", title: "Tide tables", role: "contributing", state: null },
];

function proposalView(sections: number): GenerationView {
  return {
    id: "g-bench", context_id: "c1", context_title: "Harbour works", exploration_id: null, status: "review",
    title: "Quay repairs", edited_title: null, connection_id: "client", provider: "mcp", endpoint: "", reach: null,
    requested_model: "Gullwing", models: [], created_at: 1, updated_at: 1, stop_reason: "", error: "",
    hierarchical: false, progress: { done: 0, planned: 0, stage: null }, input_tokens: null, output_tokens: null,
    findings: [], contexts: [], left_out: [], resumable: false, updates: false, proposed_by: "Gullwing",
    proposal: { client: "Gullwing", unread: false, archived: false, contexts, notebook_id: null },
    sections: Array.from({ length: sections }, (_, i) => ({
      id: `s${i}`, parent_id: i % 5 === 0 ? null : `s${i - (i % 5)}`, depth: i % 5 === 0 ? 0 : 1, placed: false,
      position: i, title: `Section ${i}`,
      body: `## Part ${i}\n\nReset the **loose stones** on the quay, then:\n\n- check the rails\n- grease the winch\n\n\`\`\`\nload ${i}\n\`\`\``,
      edited_title: null, edited_body: null, included: true, sources: [], findings: [], op: "create",
      target_note_id: null, target_title: null, current_body: null, replaces_your_edits: false, diff_accepted: false,
      stale: false,
    })),
  };
}

function content(view: GenerationView) {
  return createElement(ProposalContent, {
    view, busy: false, setView: () => {}, withBusy: async () => {}, onSave: () => {}, onDelete: () => {}, onLeave: () => {},
  });
}

/** Milliseconds from nothing to the drawn panel of a 40-section proposal, layout included. */
async function firstRender(): Promise<{ ms: number; sections: number }> {
  const view = proposalView(40);
  const box = document.createElement("div");
  box.style.cssText = "position:fixed;inset:0;width:900px;height:800px;overflow:auto";
  document.body.append(box);
  // The Markdown renderer loads on first use; the measured renders find it loaded, as a panel
  // opened after the page's first activity does.
  let root = createRoot(box);
  flushSync(() => root.render(content(view)));
  await new Promise((resolve) => setTimeout(resolve, 500));
  root.unmount();
  const samples: number[] = [];
  let sections = 0;
  for (let i = 0; i < 7; i++) {
    root = createRoot(box);
    const t0 = performance.now();
    flushSync(() => root.render(content(view)));
    void box.scrollHeight;
    samples.push(performance.now() - t0);
    sections = box.querySelectorAll("[data-proposal-section]").length;
    root.unmount();
  }
  box.remove();
  return { ms: median(samples), sections };
}

function notices(n: number): ProposalListItem[] {
  return Array.from({ length: n }, (_, i) => ({
    id: `g${i}`, title: `Proposal ${i}`, client: "Gullwing", status: "review", unread: true, archived: false,
    origin_context_id: `c${i % 50}`, origin_context_title: `Context ${i % 50}`,
    contexts: [{ context_id: `c${i % 50}`, title: `Context ${i % 50}`, role: "origin", state: null }],
    sections: 3, preview: "Stones: reset the loose stones.", updates: false, notebook_id: null, created_at: 1000 - i,
  }));
}

/** Milliseconds of one refresh when both replies equal what the store holds. */
async function unchangedRefresh(): Promise<{ ms: number; kept: boolean }> {
  const store = createProposalNoticesStore();
  const listText = JSON.stringify(notices(200));
  const countsText = JSON.stringify(Array.from({ length: 500 }, (_, i) => ({ context_id: `c${i}`, unread: 1 + (i % 3) })));
  // Fresh objects on each call, as the bridge's decoded replies are.
  const commands = { notices: async () => JSON.parse(listText), unreadCounts: async () => JSON.parse(countsText) };
  await refreshProposalNotices(store, commands);
  const held = store.getState();
  const samples: number[] = [];
  for (let i = 0; i < 15; i++) {
    const t0 = performance.now();
    await refreshProposalNotices(store, commands);
    samples.push(performance.now() - t0);
  }
  const kept = store.getState().notices === held.notices && store.getState().counts === held.counts;
  return { ms: median(samples), kept };
}

export async function proposalsBench() {
  return { panel: await firstRender(), refresh: await unchangedRefresh() };
}
