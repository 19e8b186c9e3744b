// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { DialogHost } from "../../frame/dialogs/DialogHost";
import type { DialogRequest } from "../../frame/dialogs/dialogRequest";
import { loadLazyDialogs } from "../../frame/dialogs/lazyDialog";
import { FakeBridge } from "../../frame/testing/fakeBridge";
import { uiStore } from "../../frame/ui/uiStore";
import "../../root/registrations";
import type { ConnectionView } from "../contextAi";
import { connection, preview, setting } from "./conversionFixtures";
import { kNoConnection } from "./conversionTexts";
import { draftView } from "./draftFixtures";

let bridge: FakeBridge;
let answers: Record<string, (args: Record<string, unknown>) => unknown>;
const sent = (cmd: string) => bridge.calls.filter((c) => c.cmd === cmd).map((c) => c.args as Record<string, unknown>);
const order = () => bridge.calls.map((c) => c.cmd);
const button = (name: string | RegExp) => screen.getByRole("button", { name });
const toasts = () => uiStore.getState().toasts.map((t) => `${t.kind}: ${t.text}`);

function withConnections(list: ConnectionView[]) {
  answers.ai_settings_get = () => ({ connections: list, providers: [], input_cap: 0, output_cap: 0 });
}

beforeAll(() => loadLazyDialogs());
beforeEach(() => {
  bridge = new FakeBridge("main");
  answers = {
    ai_conversion_list: () => [],
    context_list: () => [{ id: "c1", title: "Kiln schedule", last_active_at: 1 }],
    exploration_list: () => [],
  };
  bridge.handler = (call) => (answers[call.cmd] ?? (() => null))(call.args as Record<string, unknown>);
  vi.stubGlobal("__morBridge", bridge.object);
  uiStore.setState({ dialog: null, toasts: [] });
  localStorage.clear();
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const open = (request: DialogRequest) => {
  render(<DialogHost />);
  act(() => uiStore.getState().openDialog(request));
};

describe("the conversion setup", () => {
  it("with no ready connection shows only the notice and Open Settings", async () => {
    withConnections([connection("k1", { model: "" }), connection("k2", { key: null }), connection("k3", { problem: "moved" })]);
    open({ type: "convert", contextId: "c1" });
    await screen.findByText(kNoConnection);
    expect(document.querySelector("[data-convert-connection]")).toBeNull();
    fireEvent.click(button("Open Settings"));
    expect(uiStore.getState().dialog).toEqual({ type: "settings", section: null });
  });

  it("passes over a remembered connection that is no longer ready, and offers local servers without a key", async () => {
    localStorage.setItem("mor.ai.connection", "k1");
    withConnections([connection("k1", { key: null }), connection("k2", { kind: "lm_studio", key: null, name: "Bench" })]);
    answers.ai_setting = () => setting("c1", true);
    open({ type: "convert", contextId: "c1" });
    await screen.findByText("“Kiln schedule” does not allow “Bench” yet.");
    expect((document.querySelector("[data-convert-connection]") as HTMLSelectElement).value).toBe("k2");
  });

  it("shows what is sent and asks nothing until AI is turned on and the connection allowed", async () => {
    const k1 = connection("k1");
    withConnections([k1]);
    let allowed = false;
    answers.ai_setting = () => (allowed ? setting("c1", true, [k1]) : setting("c1", false));
    answers.ai_set_enabled = () => setting("c1", true);
    answers.ai_destination_allow = () => {
      allowed = true;
      return null;
    };
    answers.ai_conversion_preview = () => preview();
    open({ type: "convert", contextId: "c1" });
    await screen.findByText("AI is off for “Kiln schedule”.");
    expect(screen.getByText(/Turning AI on also lets the AI apps you registered \(Settings → AI clients\) read this context/)).toBeTruthy();
    expect(sent("ai_set_enabled")).toEqual([]);
    expect(sent("ai_conversion_preview")).toEqual([]);
    fireEvent.click(button("Turn AI on and allow “Link k1”"));
    await screen.findByText("What will be sent");
    const watched = new Set(["ai_setting", "ai_set_enabled", "ai_destination_allow", "ai_conversion_preview"]);
    expect(order().filter((c) => watched.has(c))).toEqual([
      "ai_setting",
      "ai_set_enabled",
      "ai_destination_allow",
      "ai_setting",
      "ai_conversion_preview",
    ]);
    expect(sent("ai_destination_allow")).toEqual([{ context_id: "c1", connection_id: "k1", confirm_local_network: false }]);
    expect(screen.getByText(/3 thoughts, 1 answer, 0 notebook notes, 1 link and the context’s own fields: about 1\.2k tokens, to scribe-2\. It fits in one request\./)).toBeTruthy();
  });

  it("keeps the allow button off for another device on the network until the user ticks the box", async () => {
    withConnections([connection("k1", { reach: "local_network", endpoint: "http://192.168.1.20:1234/v1" })]);
    answers.ai_setting = () => setting("c1", true);
    open({ type: "convert", contextId: "c1" });
    const allow = await screen.findByRole("button", { name: "Allow “Link k1” for this context" });
    expect(allow.hasAttribute("disabled")).toBe(true);
    fireEvent.click(screen.getByRole("checkbox", { name: "Send to this other device on my network" }));
    expect(allow.hasAttribute("disabled")).toBe(false);
    fireEvent.click(allow);
    await waitFor(() => expect(sent("ai_destination_allow")).toEqual([{ context_id: "c1", connection_id: "k1", confirm_local_network: true }]));
  });

  it("shows only the latest preview and keeps Convert off while a newer one is on its way", async () => {
    const k1 = connection("k1");
    withConnections([k1]);
    answers.ai_setting = () => setting("c1", true, [k1]);
    const pending: ((value: unknown) => void)[] = [];
    answers.ai_conversion_preview = () => new Promise((resolve) => pending.push(resolve));
    answers.context_list = () => [
      { id: "c1", title: "Kiln schedule", last_active_at: 1 },
      { id: "c2", title: "Clay stock", last_active_at: 1 },
    ];
    open({ type: "convert", contextId: "c1" });
    await waitFor(() => expect(pending).toHaveLength(1));
    act(() => pending[0](preview({ thoughts: 3 })));
    await screen.findByText("What will be sent");
    // Another choice asks again; the older reply arrives last and is dropped.
    fireEvent.click(screen.getByRole("button", { name: /^Material:/ }));
    fireEvent.change(screen.getByRole("combobox", { name: "Add a context…" }), { target: { value: "c2" } });
    await waitFor(() => expect(pending).toHaveLength(2));
    expect(button("Convert").hasAttribute("disabled")).toBe(true);
    expect(sent("ai_conversion_preview")[1].options).toMatchObject({ extra_contexts: ["c2"] });
    await act(async () => pending[1](preview({ thoughts: 9 })));
    await screen.findByText(/^9 thoughts/);
    expect(button("Convert").hasAttribute("disabled")).toBe(false);
  });

  it("a question answered here outweighs the preview's, and an unanswered one holds the start", async () => {
    const k1 = connection("k1");
    withConnections([k1]);
    answers.ai_setting = () => setting("c1", true, [k1]);
    const question = { context_id: "c9", title: "Glazes", folder: "Studio", notebooks: [{ id: "n", title: "Recipes", notes: 2 }], items: 4, chars: 400, estimated_tokens: 100, answer: null, chosen: false };
    answers.ai_conversion_preview = (args) => {
      const given = (args.options as { answers: { answer: string }[] }).answers[0]?.answer ?? null;
      return preview({ questions: [{ ...question, answer: given as never }], unanswered: given ? 0 : 1, ready: given !== null });
    };
    open({ type: "convert", contextId: "c1" });
    await screen.findByText("Answer each question above first.");
    expect(screen.getByText("Needed because “Recipes” (2 notes) carries its material: 4 items, about 100 tokens, would go to http://127.0.0.1:9/k1.")).toBeTruthy();
    expect(button("Convert").hasAttribute("disabled")).toBe(true);
    fireEvent.click(button("Allow for this conversion"));
    await waitFor(() => expect(button("Convert").hasAttribute("disabled")).toBe(false));
    expect(sent("ai_conversion_preview").at(-1)?.options).toMatchObject({ answers: [{ context_id: "c9", answer: "allowed_once" }] });
  });
});

describe("a conversion that exists", () => {
  it("opens at the open conversion of the context, and a stopped one resumes only when every question is allowed", async () => {
    answers.ai_conversion_list = () => [
      { id: "old", context_id: "c1", exploration_id: null, status: "stopped", updates: false, proposed_by: null, updated_at: 5 },
      { id: "g1", context_id: "c1", exploration_id: null, status: "stopped", updates: false, proposed_by: null, updated_at: 9 },
      { id: "p", context_id: "c1", exploration_id: null, status: "stopped", updates: false, proposed_by: "Quill", updated_at: 99 },
      { id: "done", context_id: "c1", exploration_id: null, status: "applied", updates: false, proposed_by: null, updated_at: 50 },
    ];
    answers.ai_conversion_get = (args) => draftView({ id: args.id as string, status: "stopped", stop_reason: "permission_changed", progress: { done: 2, planned: 3, stage: null } });
    answers.ai_conversion_resume_questions = () => [
      { context_id: "c9", title: "Glazes", folder: null, notebooks: [], items: 0, chars: 0, estimated_tokens: 0, answer: null, chosen: true },
    ];
    open({ type: "convert", contextId: "c1" });
    await screen.findByText("⚠ Stopped. Another context it reads from no longer allows it. 2 requests completed and will not be sent again.");
    expect(sent("ai_conversion_get")).toEqual([{ id: "g1" }]);
    const resume = button("Resume");
    expect(resume.hasAttribute("disabled")).toBe(true);
    fireEvent.click(await screen.findByRole("button", { name: "Leave out" }));
    expect(resume.hasAttribute("disabled")).toBe(true);
    fireEvent.click(button("Allow for this conversion"));
    expect(resume.hasAttribute("disabled")).toBe(false);
    fireEvent.click(resume);
    await waitFor(() => expect(sent("ai_conversion_resume")).toEqual([{ id: "g1", answers: [{ context_id: "c9", answer: "allowed_once" }] }]));
  });

  it("a running conversion shows its progress, the characters received, and stops", async () => {
    answers.ai_conversion_get = () => draftView({ status: "running", hierarchical: true, progress: { done: 1, planned: 3, stage: "map" } });
    answers.ai_conversion_stop = () => draftView({ status: "stopped", stop_reason: "cancelled", progress: { done: 1, planned: 3, stage: null } });
    answers.ai_conversion_resume_questions = () => [];
    open({ type: "convert", conversionId: "g1", contextId: "c1" });
    await screen.findByText("Reading part of the context · request 2 of 3 (more may be added to merge)");
    act(() => bridge.emit("mor://conversion", { generation_id: "g1", chunk_id: "r", kind: "text", chars: 12345 }));
    expect(screen.getByText(`${(12345).toLocaleString()} characters received`)).toBeTruthy();
    fireEvent.click(button("Stop"));
    await screen.findByText("⚠ Stopped. You stopped it. 1 request completed and will not be sent again.");
    expect(bridge.listenerCount("mor://conversion")).toBe(0);
    expect(toasts()).toEqual([]);
  });
});

describe("updating a notebook", () => {
  it("updates from the usable sources, names the others, and a new context to update from clears the chosen branches", async () => {
    const k1 = connection("k1");
    withConnections([k1]);
    answers.context_list = () => [
      { id: "c1", title: "Kiln schedule", last_active_at: 1 },
      { id: "c2", title: "Clay stock", last_active_at: 1 },
      { id: "c3", title: "Glazes", last_active_at: 1 },
    ];
    answers.exploration_source_contexts = () => [
      { context_id: "c1", title: "Kiln schedule", archived: false, deleted: false, changed_since: 1 },
      { context_id: "c2", title: "Clay stock", archived: false, deleted: false, changed_since: 0 },
      { context_id: "c8", title: "Old shed", archived: true, deleted: false, changed_since: null },
      { context_id: "c9", title: "", archived: false, deleted: true, changed_since: null },
    ];
    answers.ai_setting = (args) => setting(args.context_id as string, true, [k1]);
    const branch = { id: "b1", context_id: "c1", label: "Firing plan", kind: "thought", beneath: 2, created_at: 1 };
    answers.ai_conversion_preview = () => preview({ branches: [branch] });
    open({ type: "convert", notebookId: "n1" });
    await screen.findByText("Also feeds it, not used now: Old shed (archived), a context that no longer exists. Restore a context to use it again.");
    expect(screen.getByRole("heading", { name: "Update notebook" })).toBeTruthy();
    await waitFor(() => expect(sent("ai_conversion_preview")).toHaveLength(1));
    expect(sent("ai_conversion_preview")[0].options).toMatchObject({ context_id: "c1", notebook_id: "n1", extra_contexts: ["c2"], branches: [] });
    fireEvent.click(await screen.findByRole("button", { name: /^Material:/ }));
    fireEvent.click(screen.getByRole("checkbox", { name: /Firing plan/ }));
    await waitFor(() => expect(sent("ai_conversion_preview").at(-1)?.options).toMatchObject({ branches: ["b1"] }));
    fireEvent.change(screen.getByDisplayValue("Kiln schedule"), { target: { value: "c2" } });
    await waitFor(() => expect(sent("ai_conversion_preview").at(-1)?.options).toMatchObject({ context_id: "c2", extra_contexts: [], branches: [] }));
    await screen.findByRole("button", { name: "Propose changes" });
  });
});

