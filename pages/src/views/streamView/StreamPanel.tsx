// The body of a context panel: the stream of its context and, below it, the composer's place.
import { useEffect, useMemo, useState } from "react";
import { useStore } from "zustand";
import { filePicker } from "../attachments/attachFiles";
import { isPanelDropTarget, useDropTarget } from "../attachments/fileDropTarget";
import { Button } from "../../frame/controls";
import { setComposerHidden, useComposerHidden } from "../../frame/ui/composerHidden";
import { ThoughtComposer } from "../composer/ThoughtComposer";
import { PanelHeaderPlace } from "../contextPanel/PanelHeaderPlace";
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
import { offeredKeys } from "../../frame/stream/viewFilter";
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

interface StreamBodyProps {
  contextId: string;
  panelId: string;
  data: StreamData | null;
  actions: StreamActions;
}

/** The panel's header and its filters over its stream; the view filter is the panel's own for this context. */
function FilteredStream({ contextId, panelId, data, actions }: StreamBodyProps) {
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
      <PanelHeaderPlace panelId={panelId} data={data} filter={view.inForce} onFilter={view.setFilter} filterToggle={toggle} filterBar={bar} />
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

function PrimaryStream({ contextId, panelId }: { contextId: string; panelId: string }) {
  const session = useStreamSession(contextId, panelId);
  return <StreamBody contextId={contextId} panelId={panelId} data={session} actions={streamSessions.actions} />;
}

function SecondaryStream({ contextId, panelId }: { contextId: string; panelId: string }) {
  const { stream, actions } = usePanelStream(contextId, panelId);
  return <StreamBody contextId={contextId} panelId={panelId} data={stream} actions={actions} />;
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

export function StreamPanel({ contextId, panelId }: { contextId: string; panelId: string }) {
  const primary = useWorkspaceStore((s) => s.ws.roles.primary === panelId);
  return (
    <div className="relative flex h-full min-h-0 flex-col" data-stream-panel={contextId}>
      {primary ? (
        <PrimaryStream contextId={contextId} panelId={panelId} />
      ) : (
        <SecondaryStream contextId={contextId} panelId={panelId} />
      )}
      <ComposerPlace contextId={contextId} panelId={panelId} />
      <DropOverlay contextId={contextId} panelId={panelId} primary={primary} />
    </div>
  );
}
