// One context in the list: click to make it active, drag to refile it or open it in the dock.
import { memo, useEffect, useMemo, useRef, useState } from "react";
import { flushSync } from "react-dom";
import { CommandClient } from "../../frame/commands/commandClient";
import { Button, Menu, MenuItem, MenuSeparator } from "../../frame/controls";
import { archiveContext, switchContext, withErrorToast } from "../../frame/app/actions";
import { finishLabel } from "../../frame/shared/vocabulary";
import { classNames } from "../../frame/shared/classNames";
import { relativeTime } from "../../frame/shared/format";
import type { ContextSummary } from "../../frame/store/dataStore";
import { flushAll } from "../../frame/store/flushRegistry";
import { toast } from "../../frame/ui/toast";
import { uiStore } from "../../frame/ui/uiStore";
import { openContextBeside } from "../../frame/workspace/workspaceController";
import { dragHandlers } from "./dragController";
import { DotsIcon } from "../../frame/shared/listIcons";
import { ProposalCountBadge } from "../proposals";
import { contextPreview } from "./treeModel";

export interface ContextRowProps {
  context: ContextSummary;
  selected: boolean;
  /** This row is the one being dragged. */
  dragged: boolean;
  /** Folder levels above it, for the indent. */
  depth: number;
}

async function moveToTopLevel(id: string, title: string): Promise<void> {
  await flushAll();
  const moved = await withErrorToast(() => CommandClient.context.setFolder(id, null));
  if (moved !== undefined) toast.info(`Moved “${title}” to the top level.`);
}

function ContextActions({ context, armed }: { context: ContextSummary; armed: boolean }) {
  const title = String(context.title ?? "");
  const subject = { kind: "context" as const, id: context.id, label: title };
  const button = useRef<HTMLButtonElement>(null);
  const hadFocus = useRef(false);
  // The trigger is drawn anew once armed; the focus it had moves over to it.
  useEffect(() => {
    if (armed && hadFocus.current) button.current?.focus();
  }, [armed]);
  const trigger = (
    <Button
      ref={button}
      variant="ghost"
      size="icon"
      title="Move or archive"
      aria-label={`Actions for ${title}`}
      className="h-6 w-6"
      onFocus={armed ? undefined : () => (hadFocus.current = true)}
    >
      <DotsIcon size={14} />
    </Button>
  );
  // A menu for each of thousands of rows would cost more than the rows; it is made once the
  // pointer or the focus comes near its row, before the trigger can be pressed.
  if (!armed) return trigger;
  return (
    <Menu aria-label={`Actions for ${title}`} trigger={trigger}>
      <MenuItem onSelect={() => openContextBeside(context.id)}>Open beside</MenuItem>
      <MenuSeparator />
      <MenuItem onSelect={() => uiStore.getState().openDialog({ type: "move-to-folder", subject })}>Move to folder…</MenuItem>
      {context.folder_id != null && <MenuItem onSelect={() => void moveToTopLevel(context.id, title)}>Move to top level</MenuItem>}
      <MenuSeparator />
      <MenuItem onSelect={() => void archiveContext(context.id, title)}>Archive</MenuItem>
    </Menu>
  );
}

export const ContextRow = memo(function ContextRow({ context, selected, dragged, depth }: ContextRowProps) {
  const title = String(context.title ?? "");
  const handlers = useMemo(() => dragHandlers({ kind: "context", id: context.id, label: title }), [context.id, title]);
  const finish = finishLabel(context.finished);
  const preview = contextPreview(context);
  const questions = Number(context.open_questions ?? 0);
  const parentTitle = typeof context.parent_title === "string" && context.parent_id ? context.parent_title : null;
  const [armed, setArmed] = useState(false);
  // Drawn at once when the pointer arrives, so that a press right after it finds the real trigger.
  const armNow = () => flushSync(() => setArmed(true));
  const arm = () => setArmed(true);
  return (
    <div
      onPointerEnter={armed ? undefined : armNow}
      onFocus={armed ? undefined : arm}
      data-context-row={context.id}
      data-selected={selected ? "" : undefined}
      className={classNames(
        "group relative rounded-md",
        selected ? "bg-muted" : "hover:bg-muted/60",
        dragged && "opacity-50",
      )}
    >
      {selected && <span className="absolute inset-y-1 left-0 w-[3px] rounded-full bg-accent" aria-hidden="true" />}
      <button
        type="button"
        className="block w-full min-w-0 select-none py-1.5 pr-8 text-left"
        style={{ paddingLeft: 10 + depth * 14 }}
        aria-current={selected ? "true" : undefined}
        onClick={() => void switchContext(context.id)}
        {...handlers}
      >
        <span className="flex items-center gap-1.5">
          <span className="min-w-0 flex-1 truncate text-[13px] font-medium">{title}</span>
          {finish && <span className="shrink-0 text-[10.5px] text-muted-foreground">{finish.label}</span>}
          <ProposalCountBadge contextId={context.id} />
          {questions > 0 && (
            <span className="shrink-0 text-[10.5px] text-warn" title="Open questions">
              ?{questions}
            </span>
          )}
        </span>
        <span className="flex items-center gap-1.5 text-[11.5px] text-muted-foreground">
          <span className="min-w-0 flex-1 truncate">
            {parentTitle && <span>{parentTitle} › </span>}
            {preview || <em>No notes yet</em>}
          </span>
          <span className="shrink-0 text-[10.5px]">{relativeTime(context.last_active_at).replace(/ ago$/, "")}</span>
        </span>
      </button>
      <span className="absolute right-1 top-1.5 opacity-0 focus-within:opacity-100 group-hover:opacity-100 [&:has([data-state=open])]:opacity-100">
        <ContextActions context={context} armed={armed} />
      </span>
    </div>
  );
});
