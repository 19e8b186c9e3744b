// The contexts a notebook was made from, with how many of their thoughts changed since.
import { memo } from "react";
import { CommandClient } from "../../frame/commands/commandClient";
import { dialogRegistry } from "../../frame/dialogs/dialogRegistry";
import { showContextPanel } from "../../frame/notebooks/openNotebook";
import { toast } from "../../frame/ui/toast";
import { uiStore } from "../../frame/ui/uiStore";
import { useHiddenOnFailure } from "./useHiddenOnFailure";

export interface SourceContextRow {
  context_id: string;
  title: string;
  archived: boolean;
  deleted: boolean;
  changed_since: number | null;
}

export function sourceContextLabel(row: SourceContextRow): string {
  if (row.deleted) return row.title === "" ? "a context that no longer exists" : `${row.title} (deleted)`;
  if (row.archived) return `${row.title} (archived)`;
  return row.title;
}

export const isLiveSourceContext = (row: SourceContextRow) => !row.archived && !row.deleted;

/** How many thoughts of the live contexts changed since the notebook was last brought up to date. */
export function changedSince(rows: readonly SourceContextRow[]): number {
  return rows.filter(isLiveSourceContext).reduce((sum, row) => sum + (row.changed_since ?? 0), 0);
}

function openSourceContext(row: SourceContextRow): void {
  if (row.deleted) {
    toast.info(
      row.title === ""
        ? "That context no longer exists."
        : `“${row.title}” was deleted. Restore it from Recently deleted, in Settings, to use it again.`,
    );
    return;
  }
  if (row.archived) {
    toast.info(`“${row.title}” is in the Archive. Restore it to use it again.`);
    return;
  }
  showContextPanel(row.context_id);
}

export const FedByBar = memo(function FedByBar({ notebookId }: { notebookId: string }) {
  const rows = useHiddenOnFailure(
    () => CommandClient.exploration.sourceContexts(notebookId) as Promise<SourceContextRow[]>,
    notebookId,
  );
  if (!Array.isArray(rows) || rows.length === 0) return null;
  const changed = changedSince(rows);
  const canUpdate = changed > 0 && dialogRegistry.lookup("convert") !== undefined;
  return (
    <div className="flex shrink-0 flex-wrap items-center gap-1 px-4 pb-1.5 text-[12px] text-muted-foreground" data-fed-by="">
      <span>Fed by</span>
      {rows.map((row, i) => (
        <span key={row.context_id}>
          <button
            type="button"
            className={isLiveSourceContext(row) ? "mor-link" : "underline decoration-dotted"}
            onClick={() => openSourceContext(row)}
          >
            {sourceContextLabel(row)}
          </button>
          {i < rows.length - 1 ? "," : ""}
        </span>
      ))}
      {changed > 0 && <span>· {changed} thought{changed === 1 ? "" : "s"} changed since the last update</span>}
      {canUpdate && (
        <button
          type="button"
          className="mor-link"
          onClick={() => uiStore.getState().openDialog({ type: "convert", notebookId })}
        >
          Update…
        </button>
      )}
    </div>
  );
});
