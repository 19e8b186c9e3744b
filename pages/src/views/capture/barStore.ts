// The capture bar's state and what the bar does: showing, typing with marks,
// saving a capture, switching, new contexts, checkpoints, pasted screenshots
// and the destination picker. The page draws this state and sends it its keys.
import { createStore, type StoreApi } from "zustand/vanilla";
import type { PageStorage } from "../../frame/appearance/pageStorage";
import { kSomethingWentWrong } from "../../frame/commands/pageCommandError";
import { readDraft, writeDraft } from "../../frame/ui/drafts";
import { applyMarkTyping, type ThoughtMark } from "../../frame/ui/marks";
import { readComposerContext, readOpenContexts } from "../../frame/ui/openContexts";
import { askToRevealThought } from "../../frame/ui/revealAsk";
import { keyLabel } from "../../frame/ui/platform";
import {
  barMode,
  reconcileChoice,
  restoredText,
  saveRequest,
  savedSnippet,
  shownDestination,
  switchRows,
  type BarContext,
  type BarMode,
  type ContextRef,
  type SaveRequest,
  type SearchHit,
  type SwitchRow,
} from "./barModel";
import type { Recording, RecorderView } from "./VoiceRecorder";

export const kDraftKey = "mor.capture.draft";
export const kDestinationKey = "mor.capture.destination";
export const kSearchDelayMs = 120;
export const kHideDelayMs = 300;
export const kUnnamedActive = "this context";

export type BarStatus = "idle" | "saving" | "saved" | "error";

export interface SavedLine {
  where: string;
  snippet: string;
  quoted: boolean;
}

export interface BarState {
  mode: BarMode;
  text: string;
  mark: ThoughtMark | null;
  active: ContextRef | null;
  chosen: ContextRef | null;
  contexts: BarContext[];
  openIds: string[];
  composerId: string | null;
  hits: SearchHit[];
  selected: number;
  pickerOpen: boolean;
  status: BarStatus;
  message: string;
  lastSaved: SavedLine | null;
  recorder: RecorderView;
  saving: boolean;
  // The program runs the tutorial on its example data.
  tutorial: boolean;
  // Raised each time the text area should take the focus (with the caret at the end).
  focusRequest: number;
  // Raised on each showing: the page sends its height now and twice more.
  shownCount: number;
}

export interface BarShownPayload {
  mode?: unknown;
  active_context_id?: unknown;
  active_context_title?: unknown;
}

/** The commands and page services the bar uses. */
export interface BarDeps {
  storage: PageStorage | undefined;
  contextList(): Promise<unknown>;
  search(query: string, limit: number): Promise<unknown>;
  blobPut(bytes: Uint8Array): Promise<{ sha256: string }>;
  entryAdd(input: unknown): Promise<unknown>;
  captureCreate(input: unknown): Promise<unknown>;
  attachImages(contextId: string, files: readonly File[]): Promise<unknown>;
  contextSwitch(id: string): Promise<unknown>;
  createAndSwitch(title: string): Promise<unknown>;
  checkpointCreate(contextId: string, note: string): Promise<unknown>;
  hide(): Promise<unknown>;
  resize(height: number): Promise<unknown>;
  recorder: {
    view: RecorderView;
    start(): Promise<void>;
    stop(): Promise<void>;
    cancel(): Promise<void>;
    discard(): void;
    clearError(): void;
  };
  later(ms: number, run: () => void): () => void;
}

export interface BarActions {
  show(payload: BarShownPayload): void;
  refresh(): Promise<void>;
  type(next: string): void;
  removeMark(): void;
  setMode(mode: BarMode): void;
  backToCapture(): void;
  save(toInbox: boolean): Promise<void>;
  toggleRecording(): Promise<void>;
  cancelRecording(): Promise<void>;
  discardRecording(): void;
  recorderChanged(view: RecorderView): void;
  openPicker(): Promise<void>;
  closePicker(): void;
  pick(context: ContextRef): void;
  resetChoice(): void;
  select(index: number): void;
  moveSelection(step: 1 | -1): void;
  chooseRow(index: number): Promise<void>;
  createFromText(): Promise<void>;
  saveCheckpoint(): Promise<void>;
  pasteImages(files: readonly File[]): Promise<void>;
  dismiss(): Promise<void>;
  reportHeight(height: number): void;
}

export type BarStore = StoreApi<BarState & BarActions>;

export const screenshotsRefusedText = (key = keyLabel("Ctrl+K")) =>
  `Screenshots are kept with a context. Switch to one first (${key}).`;
export const noActiveContextText = (key = keyLabel("Ctrl+K")) =>
  `No active context to checkpoint. Switch to one first (${key}).`;

function messageOf(error: unknown): string {
  const message = (error as { message?: unknown } | null)?.message;
  return typeof message === "string" && message ? message : kSomethingWentWrong;
}

function titleOf(reply: unknown, fallback: string): string {
  const title = (reply as { title?: unknown } | null)?.title;
  return typeof title === "string" ? title : fallback;
}

function readChoice(storage: PageStorage | undefined): ContextRef | null {
  try {
    const parsed = JSON.parse(storage?.getItem(kDestinationKey) ?? "null") as Partial<ContextRef> | null;
    return parsed && typeof parsed.id === "string" && typeof parsed.title === "string"
      ? { id: parsed.id, title: parsed.title }
      : null;
  } catch {
    return null;
  }
}

function storeChoice(storage: PageStorage | undefined, choice: ContextRef | null): void {
  try {
    if (choice) storage?.setItem(kDestinationKey, JSON.stringify({ id: choice.id, title: choice.title }));
    else storage?.removeItem(kDestinationKey);
  } catch {
    // Storage refused; the choice lasts while the page does.
  }
}

function listOf(reply: unknown): BarContext[] {
  if (!Array.isArray(reply)) return [];
  return reply.filter(
    (c): c is BarContext => c !== null && typeof c === "object" && typeof c.id === "string" && typeof c.title === "string",
  );
}

function hitsOf(reply: unknown): SearchHit[] {
  const entries = (reply as { entries?: unknown } | null)?.entries;
  if (!Array.isArray(entries)) return [];
  return entries.filter((h): h is SearchHit => h !== null && typeof h === "object" && typeof h.context_id === "string");
}

/** Switch mode's rows for the state as it is. */
export function rowsOf(state: BarState): SwitchRow[] {
  return switchRows(state.contexts, state.text, state.active?.id ?? null, state.hits);
}

export function createBarStore(deps: BarDeps): BarStore {
  let searchTimer: (() => void) | null = null;
  let hideTimer: (() => void) | null = null;
  let searchSeq = 0;

  const store = createStore<BarState & BarActions>()((set, get) => {
    const focus = () => set((s) => ({ focusRequest: s.focusRequest + 1 }));
    const fail = (error: unknown) => set({ status: "error", message: messageOf(error) });

    const writeCaptureDraft = () => {
      const { mode, text, mark } = get();
      if (mode === "capture") writeDraft(kDraftKey, { text, mark }, deps.storage);
    };

    const scheduleSearch = () => {
      searchTimer?.();
      searchTimer = null;
      const seq = ++searchSeq;
      const { mode, text } = get();
      const query = text.trim();
      if (mode !== "switch" || Array.from(query).length < 2) {
        if (get().hits.length) set({ hits: [] });
        return;
      }
      searchTimer = deps.later(kSearchDelayMs, () => {
        searchTimer = null;
        deps.search(query, 4).then(
          (reply) => {
            // A reply to a text changed since is of no use.
            if (seq === searchSeq && get().mode === "switch") set({ hits: hitsOf(reply) });
          },
          () => {},
        );
      });
    };

    // After a switch, a new context or a checkpoint: the bar goes away shortly.
    const succeedAndHide = (message: string) => {
      set({ status: "saved", message });
      hideTimer?.();
      hideTimer = deps.later(kHideDelayMs, () => {
        hideTimer = null;
        deps.hide().catch(() => {});
        set({ status: "idle", message: "" });
      });
    };

    const runSwitchCall = async (call: () => Promise<unknown>, describe: (reply: unknown) => string) => {
      if (get().status === "saving") return;
      set({ status: "saving", message: "" });
      try {
        const reply = await call();
        succeedAndHide(describe(reply));
      } catch (error) {
        fail(error);
      }
    };

    const changeMode = (mode: BarMode) => {
      const draft = mode === "capture" && get().mode !== "capture" ? readDraft(kDraftKey, deps.storage) : null;
      set({
        mode,
        pickerOpen: false,
        status: "idle",
        message: "",
        selected: 0,
        hits: [],
        ...(draft ? { text: draft.text, mark: draft.mark } : {}),
      });
      if (mode === "switch") void get().refresh();
      scheduleSearch();
      focus();
    };

    return {
      mode: "capture",
      text: "",
      mark: null,
      active: null,
      chosen: readChoice(deps.storage),
      contexts: [],
      openIds: [],
      composerId: null,
      hits: [],
      selected: 0,
      pickerOpen: false,
      status: "idle",
      message: "",
      lastSaved: null,
      recorder: deps.recorder.view,
      saving: false,
      tutorial: false,
      focusRequest: 0,
      shownCount: 0,

      show(payload) {
        hideTimer?.();
        hideTimer = null;
        const mode = barMode(payload.mode);
        const draft = readDraft(kDraftKey, deps.storage);
        const id = typeof payload.active_context_id === "string" && payload.active_context_id ? payload.active_context_id : null;
        const title = typeof payload.active_context_title === "string" && payload.active_context_title;
        const waiting = Boolean(draft.text || draft.mark || get().recorder.recording);
        if (!waiting) storeChoice(deps.storage, null);
        set((s) => ({
          mode,
          text: mode === "capture" ? draft.text : "",
          mark: mode === "capture" ? draft.mark : null,
          lastSaved: null,
          active: id ? { id, title: title || kUnnamedActive } : null,
          chosen: waiting ? s.chosen : null,
          pickerOpen: false,
          hits: [],
          selected: 0,
          status: "idle",
          message: "",
          shownCount: s.shownCount + 1,
        }));
        searchTimer?.();
        searchTimer = null;
        void get().refresh();
        focus();
      },

      async refresh() {
        set({ openIds: readOpenContexts(deps.storage), composerId: readComposerContext(deps.storage) });
        let contexts: BarContext[] = [];
        try {
          contexts = listOf(await deps.contextList());
        } catch {
          // A list that cannot be read counts as empty.
        }
        const before = get().chosen;
        const chosen = reconcileChoice(before, contexts);
        if (chosen !== before) storeChoice(deps.storage, chosen);
        set({ contexts, chosen });
      },

      type(next) {
        const { mode, text, mark } = get();
        const typed = mode === "capture" ? applyMarkTyping({ text, mark }, next) : { text: next, mark };
        set({
          text: typed.text,
          mark: typed.mark,
          selected: 0,
          ...(get().status === "error" ? { status: "idle" as const, message: "" } : {}),
        });
        writeCaptureDraft();
        if (mode === "switch") scheduleSearch();
      },

      removeMark() {
        set({ mark: null });
        writeCaptureDraft();
        focus();
      },

      setMode(mode) {
        changeMode(mode);
      },

      backToCapture() {
        changeMode("capture");
      },

      async save(toInbox) {
        const state = get();
        if (state.saving || state.recorder.phase !== "idle") return;
        const held: Recording | null = state.recorder.recording;
        if (!state.text.trim() && !held) return;
        const { text, mark } = state;
        set({ text: "", mark: null, saving: true, status: "idle", message: "" });
        writeDraft(kDraftKey, { text: "", mark: null }, deps.storage);
        const destination = toInbox
          ? null
          : shownDestination(state.chosen, state.contexts, readComposerContext(deps.storage), state.active);
        let request: SaveRequest | null = null;
        try {
          let recording = null;
          if (held) {
            const stored = await deps.blobPut(new Uint8Array(await held.bytes.arrayBuffer()));
            recording = { sha256: stored.sha256, mime: held.mime, ms: held.ms };
          }
          request = saveRequest({ text, mark, recording, destination, activeId: state.active?.id ?? null });
          if (request.command === "entry_add") await deps.entryAdd(request.input);
          else await deps.captureCreate(request.input);
          deps.recorder.discard();
          set({ saving: false, lastSaved: { where: request.where, snippet: savedSnippet(text), quoted: true } });
        } catch (error) {
          // Nothing is lost: the text, its mark and the recording come back for another try.
          const typedMeanwhile = get().text;
          const back = restoredText(text, typedMeanwhile);
          set({ saving: false, text: back, mark: mark ?? get().mark, status: "error", message: messageOf(error) });
          writeDraft(kDraftKey, { text: back, mark: mark ?? get().mark }, deps.storage);
        }
        focus();
      },

      async toggleRecording() {
        const phase = get().recorder.phase;
        if (phase === "idle") await deps.recorder.start();
        else await deps.recorder.stop();
      },

      async cancelRecording() {
        await deps.recorder.cancel();
      },

      discardRecording() {
        deps.recorder.discard();
        focus();
      },

      recorderChanged(view) {
        set({ recorder: view });
      },

      async openPicker() {
        set({ pickerOpen: true });
        await get().refresh();
      },

      closePicker() {
        set({ pickerOpen: false });
        focus();
      },

      pick(context) {
        const { contexts, active } = get();
        const fallback = shownDestination(null, contexts, readComposerContext(deps.storage), active);
        const chosen = fallback && fallback.id === context.id ? null : { id: context.id, title: context.title };
        storeChoice(deps.storage, chosen);
        set({ chosen, pickerOpen: false });
        focus();
      },

      resetChoice() {
        storeChoice(deps.storage, null);
        set({ chosen: null });
        focus();
      },

      select(index) {
        set({ selected: index });
      },

      moveSelection(step) {
        const count = rowsOf(get()).length;
        if (count === 0) return;
        set((s) => ({ selected: (s.selected + step + count) % count }));
      },

      async chooseRow(index) {
        const row = rowsOf(get())[index];
        if (!row) return;
        if (row.kind === "new") {
          const title = row.title;
          return runSwitchCall(() => deps.createAndSwitch(title), (r) => `Switched to ${titleOf(r, title)}`);
        }
        const id = row.kind === "context" ? row.context.id : row.contextId;
        const fallback = row.kind === "context" ? row.context.title : row.contextTitle;
        // A thought found: the main window shows it once it has switched to its context.
        if (row.kind === "note" && row.entryId) askToRevealThought(row.contextId, row.entryId, deps.storage);
        return runSwitchCall(() => deps.contextSwitch(id), (r) => `Switched to ${titleOf(r, fallback)}`);
      },

      async createFromText() {
        const title = get().text.trim();
        if (!title) return;
        const started = get().mode === "new";
        return runSwitchCall(
          () => deps.createAndSwitch(title),
          (r) => `${started ? "Started" : "Switched to"} ${titleOf(r, title)}`,
        );
      },

      async saveCheckpoint() {
        const { active, text } = get();
        if (!active) {
          set({ status: "error", message: noActiveContextText() });
          return;
        }
        return runSwitchCall(
          () => deps.checkpointCreate(active.id, text.trim()),
          () => `Checkpoint saved · ${active.title}`,
        );
      },

      async pasteImages(files) {
        if (files.length === 0) return;
        const { chosen, contexts, active } = get();
        const destination = shownDestination(chosen, contexts, readComposerContext(deps.storage), active);
        if (!destination) {
          set({ status: "error", message: screenshotsRefusedText() });
          return;
        }
        try {
          await deps.attachImages(destination.id, files);
          const snippet = files.length === 1 ? "Screenshot" : `${files.length} screenshots`;
          set({ lastSaved: { where: destination.title, snippet, quoted: false } });
        } catch (error) {
          fail(error);
        }
      },

      reportHeight(height) {
        deps.resize(height).catch(() => {});
      },

      async dismiss() {
        await deps.recorder.cancel();
        set({ pickerOpen: false });
        deps.hide().catch(() => {});
      },
    };
  });
  return store;
}
