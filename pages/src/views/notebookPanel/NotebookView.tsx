// One notebook: its title and menu, where it is fed from, its linked thoughts, the note tree and the selected note.
import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { Button } from "../../frame/controls";
import { kNoteConflictText } from "../../frame/notebooks/notebookStore";
import { noteAncestors, noteRows } from "../../frame/notebooks/noteList";
import type { NotebookState } from "../../frame/notebooks/notebookRecords";
import { editorFocus } from "../../frame/notebooks/focusRequests";
import { CommandClient } from "../../frame/commands/commandClient";
import {
  addNoteDraft,
  flushNotebook,
  moveNoteDraft,
  removeNoteDraft,
  saveNoteDraft,
  saveNotebookTitle,
} from "../../frame/notebooks/pageNotebooks";
import { runGuarded } from "../../frame/ui/runGuarded";
import { toast } from "../../frame/ui/toast";
import { closePanelsOfSubject, patchPanelState } from "../../frame/workspace/workspaceController";
import type { PanelInstance } from "../../frame/workspace/workspace";
import { FedByBar } from "./FedByBar";
import { LinkedThoughtsSection } from "./LinkedThoughtsSection";
import type { Asking } from "./NoteDialogs";
import { NoteEditor } from "./NoteEditor";
import { NoteSources } from "./NoteSources";
import { NotesTree } from "./NotesTree";
import { NoteToolbar } from "./NoteToolbar";
import { NotebookHeader } from "./NotebookHeader";
import { readPanelState, shownNotebookTitle } from "./panelState";
import type { NotebookActions } from "./noteViewActions";
import { useNarrowPanel } from "./useNarrowPanel";

// The two dialogs load the first time one is asked for; until then the request waits, drawn on arrival.
const MoveNoteDialog = lazy(() => import("./NoteDialogs").then((m) => ({ default: m.MoveNoteDialog })));
const ConfirmDeleteDialog = lazy(() => import("./NoteDialogs").then((m) => ({ default: m.ConfirmDeleteDialog })));

export const kNoNotesText = "This notebook has no notes.";
export const kNotebookDeletedNotice = "Notebook deleted. Linked thoughts are unchanged; restore it from Recently deleted.";
const kRowFocusMs = 80;

export interface NotebookViewProps {
  panel: PanelInstance;
  notebookId: string;
  state: NotebookState;
}

export function NotebookView({ panel, notebookId, state }: NotebookViewProps) {
  const root = useRef<HTMLDivElement>(null);
  const editor = useRef<HTMLTextAreaElement | null>(null);
  const narrow = useNarrowPanel(root);
  const [asking, setAsking] = useState<Asking | null>(null);
  const shown = readPanelState(panel.state);
  const closedKey = shown.closed.join("\n");
  const folded = useMemo(() => new Set(closedKey === "" ? [] : closedKey.split("\n")), [closedKey]);
  const notes = state.notes;
  const allRows = useMemo(() => noteRows(notes), [notes]);
  const visibleRows = useMemo(() => noteRows(notes, folded), [notes, folded]);
  const selected = allRows.find((r) => r.note.id === shown.note)?.note ?? allRows[0]?.note ?? null;
  const selectedId = selected?.id ?? null;

  useEffect(() => {
    if (selectedId !== null && selectedId !== shown.note) patchPanelState(panel.id, { note: selectedId });
  }, [selectedId, shown.note, panel.id]);

  const latest = useRef({ shown, selectedId, notes });
  latest.current = { shown, selectedId, notes };

  const unfold = useCallback(
    (ids: string[]) => {
      const closed = latest.current.shown.closed;
      const left = closed.filter((id) => !ids.includes(id));
      return left.length === closed.length ? {} : { closed: left };
    },
    [],
  );

  const focusRow = useCallback((id: string) => {
    setTimeout(() => {
      root.current?.querySelector<HTMLElement>(`[data-note-row="${CSS.escape(id)}"] [data-note-title]`)?.focus();
    }, kRowFocusMs);
  }, []);

  const actions: NotebookActions = useMemo(
    () => ({
      select(id) {
        const { selectedId: before, notes: now } = latest.current;
        if (before !== null && before !== id) void saveNoteDraft(notebookId, before, true);
        patchPanelState(panel.id, { note: id, ...unfold(noteAncestors(now, id)) });
      },
      setMode(mode) {
        const { selectedId: current, shown: s } = latest.current;
        if (mode === s.mode) return;
        if (mode === "read" && current !== null) void saveNoteDraft(notebookId, current, true);
        if (mode === "write") editorFocus.ask(notebookId);
        patchPanelState(panel.id, { mode });
      },
      createNote(parent) {
        const { selectedId: current } = latest.current;
        if (current !== null) void saveNoteDraft(notebookId, current, true);
        editorFocus.ask(notebookId);
        void addNoteDraft(notebookId, parent).then((id) => {
          if (id === null) return;
          const above = parent === null ? [] : [parent, ...noteAncestors(latest.current.notes, parent)];
          patchPanelState(panel.id, { note: id, mode: "write", ...unfold(above) });
        });
      },
      move(id, target) {
        void moveNoteDraft(notebookId, id, target).then((moved) => {
          if (!moved) return;
          const above = target.parent === null ? [] : [target.parent, ...noteAncestors(latest.current.notes, target.parent)];
          const change = unfold(above);
          if ("closed" in change) patchPanelState(panel.id, change);
          focusRow(id);
        });
      },
      askDelete(id) {
        const note = latest.current.notes.find((n) => n.id === id);
        if (!note) return;
        const inside = latest.current.notes.some((n) => n.parent_id === id);
        if (note.title.trim() === "" && note.body.trim() === "" && !inside) void removeNoteDraft(notebookId, id);
        else setAsking({ kind: "note", id });
      },
      askMove: (id) => setAsking({ kind: "move", id }),
      toggleFolded(id) {
        const closed = latest.current.shown.closed;
        patchPanelState(panel.id, { closed: closed.includes(id) ? closed.filter((c) => c !== id) : [...closed, id] });
      },
      focusRow,
    }),
    [notebookId, panel.id, unfold, focusRow],
  );

  const askDeleteNotebook = useCallback(() => setAsking({ kind: "notebook" }), []);
  const setLinkedOpen = useCallback((linked: boolean) => patchPanelState(panel.id, { linked }), [panel.id]);

  const deleteNotebook = async () => {
    const failure = await flushNotebook(notebookId);
    if (failure !== null) {
      if (failure === kNoteConflictText) toast.error(failure);
      return;
    }
    const removed = await runGuarded(() => CommandClient.exploration.remove(notebookId));
    if (!removed) return;
    closePanelsOfSubject((subject) => subject.kind === "exploration" && subject.id === notebookId, false);
    toast.info(kNotebookDeletedNotice);
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (!(event.ctrlKey || event.metaKey) || event.altKey || event.shiftKey) return;
    const key = event.key.toLowerCase();
    if (key === "e") {
      event.preventDefault();
      actions.setMode(shown.mode === "write" ? "read" : "write");
    } else if (key === "s") {
      event.preventDefault();
      if (selectedId !== null) void saveNoteDraft(notebookId, selectedId, true);
      void saveNotebookTitle(notebookId, false);
    }
  };

  return (
    <div ref={root} className="flex h-full min-h-0 flex-col" data-notebook-view={notebookId} onKeyDown={onKeyDown}>
      <NotebookHeader notebookId={notebookId} title={state.title} titleDraft={state.titleDraft} onDelete={askDeleteNotebook} />
      <FedByBar notebookId={notebookId} />
      <LinkedThoughtsSection
        notebookId={notebookId}
        thoughts={state.thoughts}
        title={shownNotebookTitle(state.title, state.titleDraft)}
        open={shown.linked}
        onOpenChange={setLinkedOpen}
      />
      <div className="flex min-h-0 flex-1 border-t border-border">
        {!narrow && notes.length > 0 && (
          <NotesTree rows={visibleRows} notes={notes} selectedId={selectedId} actions={actions} />
        )}
        <div className="flex min-w-0 flex-1 flex-col">
          {selected ? (
            <>
              <NoteToolbar
                notebookId={notebookId}
                note={selected}
                notes={notes}
                rows={allRows}
                mode={shown.mode}
                narrow={narrow}
                actions={actions}
                editor={editor}
              />
              <NoteEditor
                key={`${selected.id}:${shown.mode}`}
                panelId={panel.id}
                notebookId={notebookId}
                note={selected}
                mode={shown.mode}
                actions={actions}
                editor={editor}
              />
              <NoteSources noteId={selected.id} rev={selected.rev} />
            </>
          ) : (
            <div className="flex flex-1 flex-col items-center justify-center gap-3 text-[13px] text-muted-foreground">
              <p>{kNoNotesText}</p>
              <Button variant="secondary" size="sm" onClick={() => actions.createNote(null)}>
                New note
              </Button>
            </div>
          )}
        </div>
      </div>
      {asking && (
        <Suspense fallback={null}>
          {asking.kind === "move" ? (
            <MoveNoteDialog noteId={asking.id} notes={notes} onMove={actions.move} onClose={() => setAsking(null)} />
          ) : (
            <ConfirmDeleteDialog
              asking={asking}
              notes={notes}
              onClose={() => setAsking(null)}
              onConfirm={() => {
                setAsking(null);
                if (asking.kind === "note") void removeNoteDraft(notebookId, asking.id);
                else void deleteNotebook();
              }}
            />
          )}
        </Suspense>
      )}
    </div>
  );
}
