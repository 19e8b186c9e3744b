// The body of a context panel: the stream of its context and, below it, the composer's place.
import { useEffect, useMemo, useState, type ComponentType, type ReactNode } from "react";
import { useStore } from "zustand";
import { filePicker, isPanelDropTarget, useDropTarget } from "../attachments";
import { Button } from "../../frame/controls";
import { setComposerHidden, useComposerHidden } from "../../frame/ui/composerHidden";
import { ThoughtComposer } from "../composer";
import { revealRequests } from "../../frame/stream/revealRequests";
import { usePanelStream } from "../../frame/sessions/usePanelStream";
import { useStreamSession } from "../../frame/sessions/useStreamSession";
import { streamSessions, type StreamActions, type StreamData } from "../../frame/sessions/streamSessions";
import { moveComposerTo } from "../../frame/workspace/workspaceController";
import { useDataStore } from "../../frame/store/dataStore";
import { useWorkspaceStore } from "../../frame/workspace/workspaceStore";
import { FilterToggle } from "./FilterToggle";
import { StreamFilterBar } from "./StreamFilterBar";
import { StreamList } from "./StreamList";
import { usePanelViewFilter } from "./usePanelViewFilter";
import { offeredKeys, type ViewFilter } from "../../frame/stream/viewFilter";
import "./streamView.css";

export const kShowComposer = "Show the composer";
export const kMoveComposerHere = "Write in this context (move the composer here)";

function ComposerPlace({ contextId, panelId }: { contextId: string; panelId: string }) {
  const holds = useWorkspaceStore((s) => s.ws.roles.composer === panelId);
  const hidden = useComposerHidden();
  const pick = useMemo(() => filePicker(contextId), [contextId]);
  if (holds && !hidden)
    return (
      <div data-composer-slot={panelId}>
        <ThoughtComposer contextId={contextId} panel={panelId} onAttach={() => void pick()} />
      </div>
    );
  return (
    <div className="flex justify-center border-t border-border p-2">
      {holds ? (
        <Button size="sm" variant="ghost" onClick={() => setComposerHidden(false)}>
          {kShowComposer}
        </Button>
      ) : (
        <Button size="sm" variant="ghost" onClick={() => moveComposerTo(panelId)}>
          {kMoveComposerHere}
        </Button>
      )}
    </div>
  );
}

/** What the stream hands the header drawn above it: its data and the panel's view filter. */
export interface StreamHeaderProps {
  panelId: string;
  data: StreamData | null;
  filter: ViewFilter;
  onFilter(filter: ViewFilter): void;
  filterToggle?: ReactNode;
  filterBar?: ReactNode;
}

/** The header over the stream; the panel that shows the stream gives it. */
type StreamHeader = ComponentType<StreamHeaderProps>;

interface StreamBodyProps {
  contextId: string;
  panelId: string;
  data: StreamData | null;
  actions: StreamActions;
  Header: StreamHeader;
}

/** The panel's header and its filters over its stream; the view filter is the panel's own for this context. */
function FilteredStream({ contextId, panelId, data, actions, Header }: StreamBodyProps) {
  const view = usePanelViewFilter(data, actions);
  const [barOpen, setBarOpen] = useState(false);
  // A thought someone asked to see shows only without a filter.
  const reveal = useStore(revealRequests, (s) => s.requests[panelId]);
  const clearFilter = view.setFilter;
  useEffect(() => {
    if (reveal && reveal.contextId === contextId) clearFilter({});
  }, [reveal, contextId, clearFilter]);
  const offered = offeredKeys(view.inForce, view.counts).length > 0;
  const toggle = (offered || view.signature !== "") && (
    <FilterToggle filter={view.inForce} open={barOpen} onOpenChange={setBarOpen} onClear={() => view.setFilter({})} />
  );
  const bar = barOpen && <StreamFilterBar filter={view.filter} counts={view.counts} onChange={view.setFilter} />;
  return (
    <>
      <Header panelId={panelId} data={data} filter={view.inForce} onFilter={view.setFilter} filterToggle={toggle} filterBar={bar} />
      {!data || !data.head || !data.win ? (
        <div className="flex flex-1 items-center justify-center text-sm text-muted-foreground">Loading…</div>
      ) : (
        <StreamList contextId={contextId} panelId={panelId} data={data} actions={actions} viewFilter={view.inForce} />
      )}
    </>
  );
}

function StreamBody(props: StreamBodyProps) {
  return <FilteredStream key={props.contextId} {...props} />;
}

interface StreamPanelProps {
  contextId: string;
  panelId: string;
  Header: StreamHeader;
}

function PrimaryStream({ contextId, panelId, Header }: StreamPanelProps) {
  const session = useStreamSession(contextId, panelId);
  return <StreamBody contextId={contextId} panelId={panelId} data={session} actions={streamSessions.actions} Header={Header} />;
}

function SecondaryStream({ contextId, panelId, Header }: StreamPanelProps) {
  const { stream, actions } = usePanelStream(contextId, panelId);
  return <StreamBody contextId={contextId} panelId={panelId} data={stream} actions={actions} Header={Header} />;
}

export const dropOverlayText = (title: string) => `Drop to attach to “${title}”`;

/** The frame laid over a panel while dragged files would be attached to its context. */
function DropOverlay({ contextId, panelId, primary }: { contextId: string; panelId: string; primary: boolean }) {
  const shown = useDropTarget((s) => isPanelDropTarget(s, contextId, panelId, primary));
  const title = useDataStore((s) => s.contexts.find((c) => c.id === contextId)?.title);
  if (!shown) return null;
  return (
    <div
      className="pointer-events-none absolute inset-1 z-20 flex items-center justify-center rounded-lg border-2 border-dashed border-accent bg-accent/5 text-sm font-medium text-accent"
      data-drop-target={contextId}
    >
      {dropOverlayText(typeof title === "string" ? title : "")}
    </div>
  );
}

export function StreamPanel({ contextId, panelId, Header }: StreamPanelProps) {
  const primary = useWorkspaceStore((s) => s.ws.roles.primary === panelId);
  return (
    <div className="mor-stream-panel relative flex h-full min-h-0 flex-col" data-stream-panel={contextId}>
      {primary ? (
        <PrimaryStream contextId={contextId} panelId={panelId} Header={Header} />
      ) : (
        <SecondaryStream contextId={contextId} panelId={panelId} Header={Header} />
      )}
      <ComposerPlace contextId={contextId} panelId={panelId} />
      <DropOverlay contextId={contextId} panelId={panelId} primary={primary} />
    </div>
  );
}
