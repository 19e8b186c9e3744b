// One folder of the tree: a drop target and a drag source. When it is open, the list draws its
// subfolders and contexts as the rows after it.
import { memo, useMemo } from "react";
import { Button, Menu, MenuItem, MenuSeparator, useDragStore } from "../../frame/controls";
import type { DragSubject } from "../../frame/controls/dragTypes";
import { checkDrop, folderPath } from "../../frame/shared/folderRules";
import { canAddSubfolder, countContexts } from "../../frame/shared/folderTree";
import { PlusIcon } from "../../frame/shared/lineIcons";
import { classNames } from "../../frame/shared/classNames";
import { dataStore } from "../../frame/store/dataStore";
import { uiStore, useUiStore } from "../../frame/ui/uiStore";
import { dragHandlers } from "./dragController";
import { ChevronRightIcon, DotsIcon, FolderIcon, FolderOpenIcon } from "../../frame/shared/listIcons";
import { isUnfinished, type ListNode } from "./treeModel";

export type DropLook = "idle" | "refused" | "ready" | "hovered";

/** How a drop target looks while something is dragged over the list. */
export function dropLook(subject: DragSubject | null, ok: boolean, hovered: boolean): DropLook {
  if (!subject) return "idle";
  if (!ok) return "refused";
  return hovered ? "hovered" : "ready";
}

export const kDropLookClass: Record<DropLook, string> = {
  idle: "",
  refused: "opacity-40",
  ready: "",
  hovered: "bg-accent-soft ring-1 ring-accent",
};

function useFolderDrop(folderId: string): DropLook {
  const subject = useDragStore((s) => s.subject);
  const hovered = useDragStore((s) => s.over?.kind === "folder" && s.over.id === folderId);
  if (!subject) return "idle";
  const { folders, contexts } = dataStore.getState();
  return dropLook(subject, checkDrop(subject, folderId, folders, contexts).ok, hovered);
}

function FolderActions({ node }: { node: ListNode }) {
  const { id, name } = node.folder;
  const open = uiStore.getState().openDialog;
  const folders = dataStore.getState().folders;
  return (
    <Menu
      aria-label="Folder actions"
      trigger={
        <Button variant="ghost" size="icon" title="Folder actions" aria-label="Folder actions" className="h-6 w-6">
          <DotsIcon size={14} />
        </Button>
      }
    >
      <MenuItem onSelect={() => open({ type: "new-context-in-folder", folderId: id, folderName: name })}>New context here…</MenuItem>
      {canAddSubfolder(folders, id) && (
        <MenuItem onSelect={() => open({ type: "folder-name", mode: "create", parentId: id })}>New subfolder…</MenuItem>
      )}
      <MenuItem onSelect={() => open({ type: "folder-name", mode: "rename", folderId: id, name })}>Rename…</MenuItem>
      <MenuItem onSelect={() => open({ type: "move-to-folder", subject: { kind: "folder", id, label: name } })}>Move…</MenuItem>
      <MenuSeparator />
      <MenuItem onSelect={() => open({ type: "archive-folder", folderId: id })}>Archive…</MenuItem>
      <MenuItem danger onSelect={() => open({ type: "delete-folder", folderId: id })}>
        Delete…
      </MenuItem>
    </Menu>
  );
}

export interface FolderRowProps {
  node: ListNode;
}

/** Whether two builds of a branch show the same: the same folder and context records all the way down. */
export function sameBranch(a: ListNode, b: ListNode): boolean {
  if (a === b) return true;
  if (a.folder !== b.folder || a.depth !== b.depth) return false;
  if (a.contexts.length !== b.contexts.length || a.children.length !== b.children.length) return false;
  return a.contexts.every((c, i) => c === b.contexts[i]) && a.children.every((c, i) => sameBranch(c, b.children[i]));
}

// The tree is built afresh whenever any summary changes; a branch whose records did not change is not drawn again.
const sameRowProps = (a: FolderRowProps, b: FolderRowProps) => sameBranch(a.node, b.node);

export const FolderRow = memo(function FolderRow({ node }: FolderRowProps) {
  const { id, name } = node.folder;
  const isOpen = useUiStore((s) => s.openFolders[id] === true);
  const look = useFolderDrop(id);
  const handlers = useMemo(() => dragHandlers({ kind: "folder", id, label: name }), [id, name]);
  const count = countContexts(node, isUnfinished);
  const path = folderPath(dataStore.getState().folders, id);
  const Glyph = isOpen ? FolderOpenIcon : FolderIcon;
  return (
    <div data-drop-folder={id} data-folder-row={name} data-open={isOpen ? "" : undefined}>
      <div
        className={classNames("group relative flex items-center rounded-md hover:bg-muted/60", kDropLookClass[look])}
        data-drop-look={look}
      >
        <button
          type="button"
          className="flex min-w-0 flex-1 select-none items-center gap-1.5 py-1.5 pr-14 text-left text-[13px]"
          style={{ paddingLeft: 6 + node.depth * 14 }}
          title={path}
          aria-expanded={isOpen}
          onClick={() => uiStore.getState().toggleFolder(id)}
          {...handlers}
        >
          <ChevronRightIcon size={13} className={classNames("shrink-0 text-muted-foreground transition-transform", isOpen && "rotate-90")} />
          <Glyph size={15} className="shrink-0 text-muted-foreground" />
          <span className="min-w-0 flex-1 truncate font-medium">{name}</span>
          <span className="shrink-0 text-[11px] text-muted-foreground" title="Contexts in this folder" data-folder-count="">
            {count}
          </span>
        </button>
        <span className="absolute right-1 flex items-center opacity-0 focus-within:opacity-100 group-hover:opacity-100 [&:has([data-state=open])]:opacity-100">
          <Button
            variant="ghost"
            size="icon"
            className="h-6 w-6"
            title="New context in this folder"
            aria-label="New context in this folder"
            onClick={() => uiStore.getState().openDialog({ type: "new-context-in-folder", folderId: id, folderName: name })}
          >
            <PlusIcon size={14} />
          </Button>
          <FolderActions node={node} />
        </span>
      </div>
    </div>
  );
}, sameRowProps);
