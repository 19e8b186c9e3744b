// Rows of the Archive's "Contexts" section: an archived folder's own row (its open branch follows
// as rows of their own), and an archived context.
import { memo } from "react";
import { CommandClient } from "../../frame/commands/commandClient";
import { Button } from "../../frame/controls";
import { withErrorToast } from "../../frame/app/actions";
import { countContexts, countSubfolders } from "../../frame/shared/folderTree";
import { finishLabel } from "../../frame/shared/vocabulary";
import { classNames } from "../../frame/shared/classNames";
import { dateTimeLabel, plural, relativeTime } from "../../frame/shared/format";
import { HitText } from "../../frame/shared/HitText";
import type { ContextSummary } from "../../frame/store/dataStore";
import { toast } from "../../frame/ui/toast";
import { uiStore } from "../../frame/ui/uiStore";
import { ChevronRightIcon, FolderIcon, FolderOpenIcon } from "../../frame/shared/listIcons";
import { contextPreview } from "../contextList";
import { contextRestoredNotice, folderRestoredNotice, type ArchiveNode, type RestoreOutcome } from "./archiveModel";

const kFactsClass = "flex flex-wrap items-center gap-x-1.5 text-[11.5px] text-muted-foreground";

function Facts({ parts }: { parts: ({ text: string; title?: string } | null)[] }) {
  const shown = parts.filter((p): p is { text: string; title?: string } => p !== null && p.text !== "");
  return (
    <div className={kFactsClass}>
      {shown.map((part, i) => (
        <span key={i} title={part.title}>
          {i > 0 && <span className="mr-1.5">·</span>}
          {part.text}
        </span>
      ))}
    </div>
  );
}

function RowButtons({ restoreTitle, onRestore, onDelete }: { restoreTitle: string; onRestore(): void; onDelete(): void }) {
  return (
    <div className="flex shrink-0 items-center gap-1">
      <Button size="sm" variant="outline" title={restoreTitle} onClick={onRestore}>
        Restore
      </Button>
      <Button size="sm" variant="danger" title="Delete from the Archive" onClick={onDelete}>
        Delete…
      </Button>
    </div>
  );
}

async function restoreContext(context: ContextSummary): Promise<void> {
  const outcome = await withErrorToast(() => CommandClient.archive.restoreContext(context.id) as Promise<RestoreOutcome>);
  if (outcome === undefined) return;
  toast.info(contextRestoredNotice(String(context.title ?? ""), context.folder_id != null, outcome ?? {}));
}

async function restoreFolder(node: ArchiveNode): Promise<void> {
  const outcome = await withErrorToast(() => CommandClient.archive.restoreFolder(node.folder.id) as Promise<RestoreOutcome>);
  if (outcome === undefined) return;
  toast.info(folderRestoredNotice(node.folder.name, outcome ?? {}));
}

export interface ArchiveContextRowProps {
  context: ContextSummary;
  place: string;
  snippet?: string;
}

export const ArchiveContextRow = memo(function ArchiveContextRow({ context, place, snippet }: ArchiveContextRowProps) {
  const title = String(context.title ?? "");
  const finish = finishLabel(context.finished);
  const preview = snippet === undefined ? contextPreview(context, true) : null;
  const questions = Number(context.open_questions ?? 0);
  const actions = Number(context.open_actions ?? 0);
  const archivedAt = typeof context.archived_at === "number" ? context.archived_at : null;
  return (
    <div data-archive-context={title} className="flex items-start gap-3 rounded-md px-2.5 py-2 hover:bg-muted/50">
      <div className="min-w-0 flex-1">
        <div className="flex items-center gap-2">
          <span className="truncate text-[13.5px] font-medium">{title}</span>
          {finish && <span className="shrink-0 text-[11px] text-muted-foreground">{finish.label}</span>}
        </div>
        {(snippet !== undefined || preview) && (
          <p className="line-clamp-2 text-[12.5px] text-muted-foreground">{snippet !== undefined ? <HitText text={snippet} /> : preview}</p>
        )}
        <Facts
          parts={[
            { text: place },
            archivedAt !== null ? { text: `archived ${relativeTime(archivedAt)}`, title: dateTimeLabel(archivedAt) } : null,
            { text: `last worked ${relativeTime(context.last_active_at)}`, title: dateTimeLabel(context.last_active_at) },
            questions > 0 ? { text: plural(questions, "open question") } : null,
            actions > 0 ? { text: `${actions} to do` } : null,
          ]}
        />
      </div>
      <RowButtons
        restoreTitle="Restore this context"
        onRestore={() => void restoreContext(context)}
        onDelete={() =>
          uiStore.getState().openDialog({
            type: "delete-archived",
            subject: { kind: "context", id: context.id, label: title },
            contexts: 1,
            folders: 0,
          })
        }
      />
    </div>
  );
});

export interface ArchiveFolderRowProps {
  node: ArchiveNode;
  open: Readonly<Record<string, true>>;
  onToggle(id: string): void;
}

export const ArchiveFolderRow = memo(function ArchiveFolderRow({ node, open, onToggle }: ArchiveFolderRowProps) {
  const { id, name } = node.folder;
  const isOpen = open[id] === true;
  const contexts = countContexts(node);
  const subfolders = countSubfolders(node);
  const archivedAt = typeof node.folder.archived_at === "number" ? node.folder.archived_at : null;
  const Glyph = isOpen ? FolderOpenIcon : FolderIcon;
  return (
    <div data-archive-folder={name}>
      <div className="flex items-center gap-3 rounded-md px-1.5 py-1.5 hover:bg-muted/50">
        <button
          type="button"
          aria-expanded={isOpen}
          className="flex min-w-0 flex-1 items-center gap-1.5 text-left"
          onClick={() => onToggle(id)}
        >
          <ChevronRightIcon size={13} className={classNames("shrink-0 text-muted-foreground", isOpen && "rotate-90")} />
          <Glyph size={15} className="shrink-0 text-muted-foreground" />
          <span className="truncate text-[13.5px] font-medium">{name}</span>
          <span className="shrink-0 text-[11.5px] text-muted-foreground">
            {plural(contexts, "context")}
            {subfolders > 0 && ` · ${plural(subfolders, "subfolder")}`}
          </span>
          {archivedAt !== null && (
            <span className="ml-auto shrink-0 text-[11.5px] text-muted-foreground" title={dateTimeLabel(archivedAt)}>
              archived {relativeTime(archivedAt)}
            </span>
          )}
        </button>
        <RowButtons
          restoreTitle="Restore this folder with everything in it"
          onRestore={() => void restoreFolder(node)}
          onDelete={() =>
            uiStore.getState().openDialog({
              type: "delete-archived",
              subject: { kind: "folder", id, label: name },
              contexts,
              folders: subfolders + 1,
            })
          }
        />
      </div>
      {isOpen && node.children.length + node.contexts.length === 0 && (
        <div className="ml-5 border-l border-border pl-2">
          <p className="px-2 py-1 text-[12px] italic text-muted-foreground">Empty</p>
        </div>
      )}
    </div>
  );
});
