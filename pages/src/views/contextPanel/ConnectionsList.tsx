// The details' sub-contexts and connections, as chips; a connection can be removed here.
import { memo, useState } from "react";
import { CommandClient } from "../../frame/commands/commandClient";
import { openLinkedItem, switchContext, withErrorToast } from "../../frame/app/actions";
import { finishLabel, relationLabels, type Relation } from "../../frame/shared/vocabulary";
import { classNames } from "../../frame/shared/classNames";
import type { HeadLink, HeadSummary } from "./panelHead";

export const kFromCaptureLabel = "Started from a capture";

/** What a connection says, seen from this context. */
export function connectionLabel(contextId: string, view: HeadLink): string {
  const { link } = view;
  const outgoing = link.from_type === "context" && link.from_id === contextId;
  const other = outgoing ? view.to : view.from;
  if (link.relation === "derived_from" && other.entity_type === "capture") return kFromCaptureLabel;
  const labels = Object.hasOwn(relationLabels, link.relation) ? relationLabels[link.relation as Relation] : null;
  if (!labels) return link.relation;
  return outgoing ? labels.out : labels.in;
}

/** The end of a connection that is not this context. */
export function otherEnd(contextId: string, view: HeadLink) {
  const outgoing = view.link.from_type === "context" && view.link.from_id === contextId;
  return outgoing ? view.to : view.from;
}

const kChip = "inline-flex max-w-full items-center gap-1.5 rounded-full border border-border bg-surface px-2 py-0.5 text-[12px]";

/**
 * One connection. Its remove button is made once the pointer or the focus reaches the chip:
 * a context may have hundreds of connections, and most are never removed.
 */
const LinkChip = memo(function LinkChip({ contextId, view }: { contextId: string; view: HeadLink }) {
  const [armed, setArmed] = useState(false);
  const other = otherEnd(contextId, view);
  const arm = armed ? undefined : () => setArmed(true);
  return (
    <span className={classNames(kChip, "group")} data-connection={view.link.id} onPointerEnter={arm} onFocus={arm}>
      <span className="shrink-0 text-muted-foreground">{connectionLabel(contextId, view)}</span>
      <button type="button" className="truncate hover:underline" onClick={() => openLinkedItem(other)}>
        {other.label}
      </button>
      {armed && (
        <button
          type="button"
          title="Remove"
          aria-label="Remove connection"
          className="inline-flex h-4 w-4 shrink-0 items-center justify-center rounded text-muted-foreground opacity-0 hover:text-foreground focus:opacity-100 group-hover:opacity-100"
          onClick={() => void withErrorToast(() => CommandClient.link.remove(view.link.id))}
        >
          {/* A glyph, not an icon: a context may show hundreds of these. */}
          <span aria-hidden="true">×</span>
        </button>
      )}
    </span>
  );
});

export interface ConnectionsListProps {
  contextId: string;
  children: readonly HeadSummary[];
  links: readonly HeadLink[];
}

export const ConnectionsList = memo(function ConnectionsList({ contextId, children, links }: ConnectionsListProps) {
  if (children.length === 0 && links.length === 0) return null;
  return (
    <div className="flex flex-wrap gap-1.5" data-connections="">
      {children.map((child) => {
        const finish = finishLabel(child.finished);
        return (
          <button key={child.id} type="button" className={classNames(kChip, "hover:bg-muted")} onClick={() => void switchContext(child.id)}>
            {finish && <span className={classNames("h-1.5 w-1.5 shrink-0 rounded-full", finish.dot)} aria-hidden="true" />}
            <span className="truncate">{child.title}</span>
          </button>
        );
      })}
      {links.map((view) => (
        <LinkChip key={view.link.id} contextId={contextId} view={view} />
      ))}
    </div>
  );
});
