// The Working list: folders with their contexts, the top level, and apart the finished ones,
// each drawn through a windowed list so that only the rows in view are mounted.
import { useEffect, useMemo, useState } from "react";
import { CommandClient } from "../../frame/commands/commandClient";
import { Button, useDragStore } from "../../frame/controls";
import { withErrorToast } from "../../frame/app/actions";
import { checkDrop, folderAncestry } from "../../frame/shared/folderRules";
import { PlusIcon } from "../../frame/shared/lineIcons";
import { classNames } from "../../frame/shared/classNames";
import { dataStore, useDataStore, type ContextSummary } from "../../frame/store/dataStore";
import { WindowedList } from "../../frame/lists/WindowedList";
import { keyLabel } from "../../frame/ui/platform";
import { uiStore, useUiStore } from "../../frame/ui/uiStore";
import { ContextRow } from "./ContextRow";
import { FolderRow, dropLook, kDropLookClass } from "./FolderRow";
import { ChevronRightIcon, FolderPlusIcon } from "../../frame/shared/listIcons";
import { contextListModel, emptyFolderText, rowHolding, treeRows, type TreeRow } from "./treeModel";

export function TopLevelDropZone() {
  const subject = useDragStore((s) => s.subject);
  const hovered = useDragStore((s) => s.over?.kind === "top");
  if (!subject) return null;
  const { folders, contexts } = dataStore.getState();
  const look = dropLook(subject, checkDrop(subject, null, folders, contexts).ok, hovered);
  return (
    <div
      data-drop-top=""
      data-drop-look={look}
      className={classNames(
        "flex h-9 items-center justify-center rounded-md border border-dashed border-border text-[12.5px] text-muted-foreground",
        kDropLookClass[look],
      )}
    >
      Top level
    </div>
  );
}

function SectionLabel({ children, count }: { children: string; count?: number }) {
  return (
    <div className="label flex items-center justify-between px-2.5 pb-1 pt-3">
      <span>{children}</span>
      {count !== undefined && <span className="tabular-nums">{count}</span>}
    </div>
  );
}

function TreeHeader() {
  const dragging = useDragStore((s) => s.subject !== null);
  if (dragging)
    return (
      <div className="shrink-0 px-2 pb-1 pt-8">
        <TopLevelDropZone />
      </div>
    );
  const newContext = `New context (${keyLabel("Ctrl+N")})`;
  return (
    <div className="flex h-[4.25rem] shrink-0 items-end gap-1 px-3 pb-1.5">
      <h2 className="min-w-0 flex-1 truncate text-[14px] font-semibold">Working</h2>
      <Button
        variant="ghost"
        size="icon"
        title="New folder"
        aria-label="New folder"
        onClick={() => uiStore.getState().openDialog({ type: "folder-name", mode: "create", parentId: null })}
      >
        <FolderPlusIcon size={16} />
      </Button>
      <Button
        variant="ghost"
        size="icon"
        title={newContext}
        aria-label={newContext}
        onClick={() => void withErrorToast(() => CommandClient.ui.showBar("new"))}
      >
        <PlusIcon size={16} />
      </Button>
    </div>
  );
}

/** Keeps the active context visible: its folder and every folder above it are opened. */
function useActiveFolderOpen(activeId: string | null): void {
  const folderId = useDataStore((s) => {
    const folder = activeId === null ? null : s.contexts.find((c) => c.id === activeId)?.folder_id;
    return typeof folder === "string" ? folder : null;
  });
  const folders = useDataStore((s) => s.folders);
  useEffect(() => {
    if (folderId === null) return;
    const ancestry = folderAncestry(folders, folderId);
    if (ancestry.length > 0) uiStore.getState().openFolder(ancestry);
  }, [folderId, folders]);
}

// Closed folders and rows with their preview line, as drawn; every drawn row is measured.
const kRowHeight: Record<TreeRow["kind"], number> = { label: 32, folder: 32, context: 50, empty: 26 };

export function ContextTree() {
  const folders = useDataStore((s) => s.folders);
  const contexts = useDataStore((s) => s.contexts);
  const activeId = useUiStore((s) => s.contextId);
  const subject = useDragStore((s) => s.subject);
  const draggedId = subject?.kind === "context" ? subject.id : null;
  const [finishedOpen, setFinishedOpen] = useState(false);
  const model = useMemo(() => contextListModel(folders, contexts), [folders, contexts]);
  const openFolders = useUiStore((s) => s.openFolders);
  const rows = useMemo(
    () => treeRows(model, folders.length, (id) => openFolders[id] === true),
    [model, folders.length, openFolders],
  );
  // The dragged row stays drawn while the list scrolls under the pointer.
  const keep = useMemo(() => [rowHolding(rows, subject)], [rows, subject]);
  const finishedKeep = useMemo(
    () => [draggedId === null ? null : model.finished.findIndex((c) => c.id === draggedId)],
    [model.finished, draggedId],
  );
  useActiveFolderOpen(activeId);
  const newKey = keyLabel("Ctrl+N");
  const contextRow = (context: ContextSummary, depth = 0) => (
    <ContextRow context={context} selected={context.id === activeId} dragged={context.id === draggedId} depth={depth} />
  );
  const treeRow = (row: TreeRow) => {
    switch (row.kind) {
      case "label":
        return <SectionLabel count={row.count}>{row.text}</SectionLabel>;
      case "folder":
        return <FolderRow node={row.node} />;
      case "context":
        if (row.folder === null) return contextRow(row.context);
        // A row inside a folder is a drop on that folder, as the folder's own row is.
        return (
          <div data-drop-folder={row.folder.id} data-in-folder={row.folder.name}>
            {contextRow(row.context, row.depth)}
          </div>
        );
      case "empty":
        return (
          <p
            data-drop-folder={row.node.folder.id}
            className="py-1 text-[11.5px] italic text-muted-foreground"
            style={{ paddingLeft: 34 + row.node.depth * 14 }}
          >
            {emptyFolderText(row.node)}
          </p>
        );
    }
  };
  return (
    <div className="flex min-h-0 flex-1 flex-col" data-context-tree="">
      <TreeHeader />
      {rows.length === 0 ? (
        <div className="min-h-0 flex-1 overflow-y-auto px-1.5 pb-2" data-drag-scroll="">
          <p className="px-3 py-6 text-center text-[12.5px] text-muted-foreground">
            No contexts yet. Press {newKey} to start one.
          </p>
        </div>
      ) : (
        <WindowedList
          items={rows}
          itemKey={(row) => row.key}
          estimateHeight={(row) => kRowHeight[row.kind]}
          renderItem={treeRow}
          keep={keep}
          className="min-h-0 flex-1 overflow-y-auto px-1.5 pb-2"
          data-drag-scroll=""
        />
      )}
      {model.finished.length > 0 && (
        <div className="flex max-h-[45%] shrink-0 flex-col border-t border-border" data-finished-section="">
          <button
            type="button"
            className="flex shrink-0 items-center gap-1.5 px-3 py-2 text-left text-[12px] text-muted-foreground hover:text-foreground"
            title="Contexts you completed or abandoned"
            aria-expanded={finishedOpen}
            onClick={() => setFinishedOpen((open) => !open)}
          >
            <ChevronRightIcon size={13} className={classNames("transition-transform", finishedOpen && "rotate-90")} />
            <span className="font-medium">Finished</span>
            <span className="tabular-nums">{model.finished.length}</span>
            <span className="truncate">completed or abandoned</span>
          </button>
          {finishedOpen && (
            <WindowedList
              items={model.finished}
              itemKey={(context) => context.id}
              estimateHeight={() => kRowHeight.context}
              renderItem={contextRow}
              keep={finishedKeep}
              className="min-h-0 overflow-y-auto px-1.5 pb-2"
            />
          )}
        </div>
      )}
    </div>
  );
}
