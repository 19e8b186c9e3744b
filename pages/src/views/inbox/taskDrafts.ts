// Rewordings of Inbox tasks in progress: one draft per task, saved with the wording it began
// from, so a rewording made elsewhere meanwhile is never overwritten unasked.
import { createStore } from "zustand/vanilla";
import { CommandClient } from "../../frame/commands/commandClient";
import { PageCommandError } from "../../frame/commands/pageCommandError";
import { errorText, toast } from "../../frame/ui/toast";

export const kTaskConflictNote = "This task was reworded elsewhere while you were editing it. Nothing was overwritten.";

export interface TaskDraft {
  text: string;
  /** The task's wording when the edit began. */
  base: string;
  conflict: boolean;
  /** Raised by every new edit, so a save that ends after a new edit began leaves it open. */
  edit: number;
}

export interface TaskDraftDeps {
  edit(id: string, text: string, expected: string | null): Promise<unknown>;
  showError(text: string): void;
}

export function createTaskDrafts(deps: TaskDraftDeps) {
  const store = createStore<{ drafts: Record<string, TaskDraft>; saving: ReadonlySet<string> }>(() => ({
    drafts: {},
    saving: new Set(),
  }));
  let edits = 0;

  const put = (id: string, draft: TaskDraft | null) =>
    store.setState((s) => {
      const drafts = { ...s.drafts };
      if (draft) drafts[id] = draft;
      else delete drafts[id];
      return { drafts };
    });
  const setSaving = (id: string, on: boolean) =>
    store.setState((s) => {
      const saving = new Set(s.saving);
      if (on) saving.add(id);
      else saving.delete(id);
      return { saving };
    });
  const end = (id: string) => put(id, null);

  return {
    store,
    /** Opens a draft from the stored wording; a draft that exists already is kept. */
    start(id: string, wording: string): void {
      if (store.getState().drafts[id]) return;
      put(id, { text: wording.trim(), base: wording, conflict: false, edit: ++edits });
    },
    type(id: string, text: string): void {
      const d = store.getState().drafts[id];
      if (d) put(id, { ...d, text });
    },
    end,
    /** Saves the draft of `id` over `wording` (the stored wording now); `force` sends no expected wording. */
    async save(id: string, wording: string, force = false): Promise<void> {
      const { drafts, saving } = store.getState();
      const d = drafts[id];
      if (!d || saving.has(id) || (d.conflict && !force)) return;
      const text = d.text.trim();
      if (text === "" || text === wording.trim()) {
        end(id);
        return;
      }
      setSaving(id, true);
      try {
        await deps.edit(id, text, force ? null : d.base);
        if (store.getState().drafts[id]?.edit === d.edit) end(id);
      } catch (error) {
        const now = store.getState().drafts[id];
        if (error instanceof PageCommandError && error.code === "conflict") {
          if (now && now.edit === d.edit) put(id, { ...now, conflict: true });
        } else deps.showError(errorText(error));
      } finally {
        setSaving(id, false);
      }
    },
  };
}

export type TaskDrafts = ReturnType<typeof createTaskDrafts>;

export const taskDrafts: TaskDrafts = createTaskDrafts({
  edit: (id, text, expected) => CommandClient.capture.edit(id, text, expected),
  showError: (text) => toast.error(text),
});
