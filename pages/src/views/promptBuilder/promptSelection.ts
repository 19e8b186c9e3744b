// Which context's thoughts are being picked for a prompt, which are picked, and gathering them
// into the thoughts text. Every end of a selection raises its epoch, so a gathering still under
// way when the selection ended gives nothing.
import { createStore, type StoreApi } from "zustand/vanilla";
import type { ChangeEvent } from "../../frame/changes/changeTypes";
import type { EntryThreadsReply, LinkView } from "../../frame/stream/types";
import type { DialogRequest } from "../../frame/dialogs/dialogRequest";
import type { Toaster } from "../../frame/ui/toast";
import { buildThoughtsText, type PromptThought } from "./thoughtsText";

export interface PromptSelectionState {
  contextId: string | null;
  /** In the order they were selected. */
  selected: ReadonlySet<string>;
  generating: boolean;
}

export const kNoSelection: PromptSelectionState = { contextId: null, selected: new Set(), generating: false };
export const kThreadsSlice = 500;
export const kNoLongerHere = "The selected thoughts are no longer here.";

export interface PromptSelectionDeps {
  threads(ids: string[]): Promise<unknown>;
  onChanges(listener: (events: ChangeEvent[], overflow: boolean) => void): () => void;
  openDialog(request: DialogRequest): void;
  toast: Toaster;
  errorText(error: unknown): string;
}

export interface Gathered {
  entries: PromptThought[];
  links: LinkView[];
  found: string[];
}

export function createPromptSelection(deps: PromptSelectionDeps) {
  const store: StoreApi<PromptSelectionState> = createStore<PromptSelectionState>()(() => kNoSelection);
  let epoch = 0;
  let unregister: (() => void) | null = null;

  function endPromptSelection(): void {
    epoch++;
    unregister?.();
    unregister = null;
    store.setState(kNoSelection);
  }

  function followChanges(events: ChangeEvent[], overflow: boolean): void {
    const { contextId, selected } = store.getState();
    if (events.some((e) => e.entity === "context" && e.op === "deleted" && e.id === contextId)) {
      endPromptSelection();
      return;
    }
    if (selected.size === 0) return;
    if (overflow || events.some((e) => e.entity === "entry" && (e.id === null || selected.has(e.id))))
      gatherSelectedThoughts().catch((error: unknown) => deps.toast.error(deps.errorText(error)));
  }

  function startPromptSelection(contextId: string): void {
    if (store.getState().contextId === contextId) return;
    endPromptSelection();
    store.setState({ contextId });
    unregister = deps.onChanges(followChanges);
  }

  const setSelected = (selected: Set<string>) => store.setState({ selected });

  function togglePromptSelection(id: string): void {
    const next = new Set(store.getState().selected);
    if (!next.delete(id)) next.add(id);
    setSelected(next);
  }

  function selectVisible(ids: readonly string[]): void {
    setSelected(new Set([...store.getState().selected, ...ids]));
  }

  const clearPromptSelection = () => setSelected(new Set());

  async function gatherSelectedThoughts(): Promise<Gathered | null> {
    const taken = epoch;
    const { contextId, selected } = store.getState();
    const ids = [...selected];
    const entries = new Map<string, PromptThought>();
    const links = new Map<string, LinkView>();
    for (let at = 0; at < ids.length; at += kThreadsSlice) {
      const reply = (await deps.threads(ids.slice(at, at + kThreadsSlice))) as EntryThreadsReply;
      for (const thread of reply.threads)
        for (const e of thread.entries) if (e.context_id === contextId) entries.set(e.id, e as unknown as PromptThought);
      for (const link of reply.links) links.set(link.link.id, link);
    }
    if (epoch !== taken) return null;
    const found = ids.filter((id) => entries.has(id));
    if (found.length !== ids.length) {
      const kept = new Set(found);
      setSelected(new Set([...store.getState().selected].filter((id) => kept.has(id) || !selected.has(id))));
    }
    return { entries: [...entries.values()], links: [...links.values()], found };
  }

  async function generatePrompt(): Promise<void> {
    const { generating, selected } = store.getState();
    if (generating || selected.size === 0) return;
    const taken = epoch;
    store.setState({ generating: true });
    try {
      const gathered = await gatherSelectedThoughts();
      if (!gathered) return;
      const thoughts = buildThoughtsText(gathered.entries, gathered.links, gathered.found);
      if (thoughts === null) deps.toast.error(kNoLongerHere);
      else deps.openDialog({ type: "build-prompt", thoughts });
    } catch (error) {
      if (epoch === taken) deps.toast.error(deps.errorText(error));
    } finally {
      if (epoch === taken) store.setState({ generating: false });
    }
  }

  return {
    store,
    startPromptSelection,
    endPromptSelection,
    togglePromptSelection,
    selectVisible,
    clearPromptSelection,
    gatherSelectedThoughts,
    generatePrompt,
  };
}

export type PromptSelection = ReturnType<typeof createPromptSelection>;
