// The body of a context panel: the stream of its context and, below it, the composer's place.
import { useState, useSyncExternalStore } from "react";
import { Button } from "../controls";
import { PanelHeaderPlace } from "../contextPanel/PanelHeaderPlace";
import { kComposerHiddenKey, setComposerHidden } from "../composer/composerHidden";
import { usePanelStream } from "../sessions/usePanelStream";
import { useStreamSession } from "../sessions/useStreamSession";
import { streamSessions, type StreamActions, type StreamData } from "../sessions/streamSessions";
import { moveComposerTo } from "../workspace/workspaceController";
import { useWorkspaceStore } from "../workspace/workspaceStore";
import { FilterToggle } from "./FilterToggle";
import { StreamFilterBar } from "./StreamFilterBar";
import { StreamList } from "./StreamList";
import { usePanelViewFilter } from "./usePanelViewFilter";
import { offeredKeys } from "./viewFilter";
import "./streamView.css";

export const kShowComposer = "Show the composer";
export const kMoveComposerHere = "Write in this context (move the composer here)";

// The composer-hidden flag lives in page storage; this page is the only one that changes it.
const hiddenListeners = new Set<() => void>();
function readHidden(): boolean {
  try {
    return localStorage.getItem(kComposerHiddenKey) === "yes";
  } catch {
    return false;
  }
}
export function setComposerHiddenAndTell(hidden: boolean): void {
  setComposerHidden(hidden);
  for (const l of hiddenListeners) l();
}
function useComposerHidden(): boolean {
  return useSyncExternalStore(
    (l) => {
      hiddenListeners.add(l);
      window.addEventListener("storage", l);
      return () => {
        hiddenListeners.delete(l);
        window.removeEventListener("storage", l);
      };
    },
    readHidden,
    () => false,
  );
}

function ComposerPlace({ panelId }: { panelId: string }) {
  const holds = useWorkspaceStore((s) => s.ws.roles.composer === panelId);
  const hidden = useComposerHidden();
  if (holds && !hidden) return <div data-composer-slot={panelId} />;
  return (
    <div className="flex justify-center border-t border-border p-2">
      {holds ? (
        <Button size="sm" variant="ghost" onClick={() => setComposerHiddenAndTell(false)}>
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

export function StreamPanel({ contextId, panelId }: { contextId: string; panelId: string }) {
  const primary = useWorkspaceStore((s) => s.ws.roles.primary === panelId);
  return (
    <div className="flex h-full min-h-0 flex-col" data-stream-panel={contextId}>
      {primary ? (
        <PrimaryStream contextId={contextId} panelId={panelId} />
      ) : (
        <SecondaryStream contextId={contextId} panelId={panelId} />
      )}
      <ComposerPlace panelId={panelId} />
    </div>
  );
}
