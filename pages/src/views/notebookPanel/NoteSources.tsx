// Where the selected note's text came from, when a draft was approved into it.
import { memo, useState } from "react";
import { CommandClient } from "../../frame/commands/commandClient";
import { openNotebook, revealLinkedThought } from "../notebookPickers";
import { showContextPanel } from "../../frame/notebooks/openNotebook";
import { toast } from "../../frame/ui/toast";
import { ChevronIcon } from "./notebookIcons";
import { useHiddenOnFailure } from "./useHiddenOnFailure";

export interface SourceView {
  source_type: string;
  source_id: string;
  rev: number | null;
  current_rev: number | null;
  context_id: string | null;
  context_title: string | null;
  label: string;
  kind: string | null;
  available: boolean;
  notebook_id: string | null;
  archived: boolean;
}

interface NoteProvenance {
  note_id: string;
  untouched: boolean;
  sources: SourceView[];
}

const counted = (n: number, word: string) => `${n} ${word}${n === 1 ? "" : "s"}`;

export function sourcesSummary(sources: readonly SourceView[]): string {
  if (sources.length === 0) return "No sources";
  const thoughts = sources.filter((s) => s.source_type === "entry").length;
  const notes = sources.filter((s) => s.source_type === "exploration_note").length;
  const others = sources.length - thoughts - notes;
  const parts = [
    thoughts ? counted(thoughts, "thought") : "",
    notes ? counted(notes, "note") : "",
    others ? `${others} other` : "",
  ].filter((p) => p !== "");
  const contexts = [...new Set(sources.map((s) => s.context_title ?? "").filter((t) => t !== ""))];
  return parts.join(", ") + (contexts.length ? ` in ${contexts.join(", ")}` : "");
}

const kSourceWords: Record<string, string> = { exploration_note: "Note", ref: "Reference", context: "Context" };

export function sourceLabel(source: SourceView): string {
  const word =
    source.source_type === "entry"
      ? source.kind
        ? source.kind[0].toUpperCase() + source.kind.slice(1)
        : "Thought"
      : (kSourceWords[source.source_type] ?? "Context");
  const where = source.context_title ? ` · ${source.context_title}` : "";
  const changed =
    !source.available
      ? " (no longer there)"
      : source.rev !== null && source.current_rev !== null && source.rev !== source.current_rev
        ? " (changed since)"
        : "";
  return `${word}${where}: ${source.label}${changed}`;
}

export function openSource(source: SourceView): void {
  if (!source.available) {
    toast.info("That is no longer there (deleted). Restore it from Recently deleted, in Settings, to see it.");
    return;
  }
  if (source.archived) {
    toast.info(`That is in “${source.context_title || "a context"}”, which is in the Archive. Restore the context to see it there.`);
    return;
  }
  if (source.source_type === "exploration_note" && source.notebook_id) {
    openNotebook(source.notebook_id, source.source_id);
    return;
  }
  if (source.context_id === null) return;
  if (source.source_type === "entry") {
    const place = { id: source.source_id, context_id: source.context_id, context_title: source.context_title ?? "" };
    void revealLinkedThought({ ...place, context_archived: false, context_deleted: false, deleted: false });
    return;
  }
  showContextPanel(source.context_id);
}

/** One link per source, each opening where that source now is. */
export function SourceLinks({ sources, className }: { sources: readonly SourceView[]; className?: string }) {
  return (
    <ul className={className}>
      {sources.map((source) => (
        <li key={`${source.source_type}:${source.source_id}`}>
          <button type="button" className="truncate text-left hover:text-foreground" onClick={() => openSource(source)}>
            {sourceLabel(source)}
          </button>
        </li>
      ))}
    </ul>
  );
}

export const NoteSources = memo(function NoteSources({ noteId, rev }: { noteId: string; rev: number }) {
  const [open, setOpen] = useState(false);
  const provenance = useHiddenOnFailure(
    () => CommandClient.exploration.noteSources(noteId) as Promise<NoteProvenance>,
    `${noteId}:${rev}`,
  );
  const sources = provenance?.sources;
  if (!Array.isArray(sources) || sources.length === 0) return null;
  return (
    <div className="shrink-0 border-t border-border px-3 py-1.5 text-[12px] text-muted-foreground" data-note-sources="">
      <button type="button" aria-expanded={open} className="flex items-center gap-1 hover:text-foreground" onClick={() => setOpen(!open)}>
        <ChevronIcon size={12} className={open ? "rotate-90" : undefined} />
        Made from {sourcesSummary(sources)}
        {provenance?.untouched === false && " · changed since it was written"}
      </button>
      {open && (
        <SourceLinks sources={sources} className="mt-1 max-h-40 overflow-y-auto" />
      )}
    </div>
  );
});
