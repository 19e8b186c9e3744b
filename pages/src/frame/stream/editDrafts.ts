// Edits of thoughts in place: one draft per thought being edited, kept in memory, saved with
// the rev it started from so an edit made elsewhere meanwhile is never overwritten unasked.
import { createStore } from "zustand/vanilla";
import { CommandClient } from "../commands/commandClient";
import { PageCommandError } from "../commands/pageCommandError";
import { errorText, toast } from "../ui/toast";

export const kConflictNotice = "This thought was changed elsewhere while you were editing it. Nothing was overwritten.";

export interface EditDraft {
  text: string;
  rev: number;
  conflict: boolean;
  /** Raised by every new edit, so a save that ends after a new edit began leaves it open. */
  edit: number;
}

export interface EditDeps {
  update(id: string, patch: { body: string; expected_rev?: number }): Promise<unknown>;
  showError(text: string): void;
}

export function createEditDrafts(deps: EditDeps) {
  const store = createStore<Record<string, EditDraft>>(() => ({}));
  const saving = new Set<string>();
  let edits = 0;

  const put = (id: string, draft: EditDraft | null) =>
    store.setState((s) => {
      const next = { ...s };
      if (draft) next[id] = draft;
      else delete next[id];
      return next;
    }, true);

  const end = (id: string) => put(id, null);

  return {
    store,
    start(entry: { id: string; body: string; rev: number }): void {
      if (store.getState()[entry.id]) return;
      put(entry.id, { text: entry.body, rev: entry.rev, conflict: false, edit: ++edits });
    },
    type(id: string, text: string): void {
      const d = store.getState()[id];
      if (d) put(id, { ...d, text });
    },
    end,
    /** Saves the draft of `id` over `body` (the stored text); `force` replaces whatever is stored. */
    async save(id: string, body: string, force = false): Promise<void> {
      const d = store.getState()[id];
      if (!d || saving.has(id) || (d.conflict && !force)) return;
      const text = d.text.trim();
      if (text === "" || text === body.trim()) {
        end(id);
        return;
      }
      saving.add(id);
      try {
        await deps.update(id, force ? { body: text } : { body: text, expected_rev: d.rev });
        if (store.getState()[id]?.edit === d.edit) end(id);
      } catch (error) {
        const now = store.getState()[id];
        if (error instanceof PageCommandError && error.code === "conflict") {
          if (now) put(id, { ...now, conflict: true });
        } else deps.showError(errorText(error));
      } finally {
        saving.delete(id);
      }
    },
  };
}

export type EditDrafts = ReturnType<typeof createEditDrafts>;

export const editDrafts: EditDrafts = createEditDrafts({
  update: (id, patch) => CommandClient.entry.update(id, patch),
  showError: (text) => toast.error(text),
});
