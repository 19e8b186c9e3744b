// The box that follows a dragged context or folder, and the preview of where a drop on the dock opens it.
import { useStore } from "zustand";
import { checkDrop as folderCheckDrop, folderPath as folderPathOf } from "../shared/folderRules";
import { classNames } from "../shared/classNames";
import { dataStore, type DataStore, type ContextSummary, type Folder } from "../store/dataStore";
import { dockCaption, ghostCaption, ghostPosition, type DropState } from "./dragFeedback";
import { dragStore, type DragStore } from "./dragStore";
import type { DragSubject, DropVerdict } from "./dragTypes";

export interface DragGhostProps {
  /** Judges a move into a folder (an id) or to the top level (null) against the folders and contexts. */
  checkDrop?: (subject: DragSubject, targetFolderId: string | null, folders: Folder[], contexts: ContextSummary[]) => DropVerdict;
  /** The folder's names from the top, joined by " / ". */
  folderPath?: (folders: Folder[], folderId: string) => string;
  drag?: DragStore;
  data?: DataStore;
}

function FolderGlyph() {
  return (
    <svg width={14} height={14} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
      <path d="M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z" />
    </svg>
  );
}

interface GhostBoxProps {
  subject: DragSubject;
  x: number;
  y: number;
  state: DropState;
  caption: string | null;
}

function GhostBox({ subject, x, y, state, caption }: GhostBoxProps) {
  const at = ghostPosition(x, y, window.innerWidth, window.innerHeight);
  return (
    <div
      data-drag-ghost=""
      data-drop-state={state}
      style={{ left: at.left, top: at.top }}
      className="pointer-events-none fixed z-[1000] max-w-[260px] rounded-md border border-border bg-surface px-2.5 py-1.5 text-[12.5px] shadow-lg"
    >
      <div className="flex items-center gap-1.5">
        {subject.kind === "folder" ? (
          <span className="flex shrink-0 text-muted-foreground">
            <FolderGlyph />
          </span>
        ) : (
          <span className="h-2 w-2 shrink-0 rounded-full bg-accent" />
        )}
        <span className="truncate font-medium">{subject.label}</span>
      </div>
      {caption && (
        <div className={classNames("mt-0.5 truncate text-[11.5px]", state === "ok" ? "text-accent" : "text-danger")}>{caption}</div>
      )}
    </div>
  );
}

export function DragGhost({
  checkDrop = folderCheckDrop,
  folderPath = folderPathOf,
  drag = dragStore,
  data = dataStore,
}: DragGhostProps) {
  const { subject, x, y, over } = useStore(drag);
  const folders = useStore(data, (s) => s.folders);
  const contexts = useStore(data, (s) => s.contexts);
  if (!subject || over?.kind === "dock") return null;
  const { state, caption } = ghostCaption(
    subject,
    over,
    (s, target) => checkDrop(s, target, folders, contexts),
    (id) => folderPath(folders, id),
  );
  return <GhostBox subject={subject} x={x} y={y} state={state} caption={caption} />;
}

export function DockDropPreview({ drag = dragStore }: { drag?: DragStore }) {
  const { subject, x, y, over } = useStore(drag);
  if (!subject || over?.kind !== "dock") return null;
  const { rect, open } = over;
  return (
    <>
      <div
        data-dock-drop={open ? "open" : over.zone}
        style={{ left: rect.left, top: rect.top, width: rect.width, height: rect.height }}
        className={classNames(
          "pointer-events-none fixed z-[999] rounded-md border-2",
          open ? "border-border bg-muted/40" : "border-accent bg-accent-soft",
        )}
      />
      <GhostBox subject={subject} x={x} y={y} state="ok" caption={dockCaption(over)} />
    </>
  );
}
