// The context panel type, which the root registers. Its view shows the context's stream under
// the context panel's header; the composer joins it from the stream's panel.
import { useEffect, useLayoutEffect, useRef } from "react";
import { StartView } from "../contextList";
import { useDataStore } from "../../frame/store/dataStore";
import { readingMark, setReadingMark, type ReadingMark } from "../../frame/workspace/readingMarks";
import { rememberSpot, panelSpot } from "../../frame/sessions/spots";
import { FileTextIcon } from "../../frame/shared/icons";
import { StreamPanel } from "../streamView";
import { PanelHeaderPlace } from "./PanelHeaderPlace";
import type { StreamSpot } from "../../frame/stream/types";
import { useUiStore } from "../../frame/ui/uiStore";
import { type PanelType, type PanelViewProps } from "../../frame/workspace/panelRegistry";
import { patchPanelState, scheduleWorkspaceSave } from "../../frame/workspace/workspaceController";
import { contextOfPanel } from "../../frame/workspace/workspaceOps";
import { useWorkspaceStore, workspaceStore } from "../../frame/workspace/workspaceStore";
import { contextPanelInfo, type PanelInstance } from "../../frame/workspace/workspace";

export const kNoContextTitle = "No context open";
export const kContextFallbackTitle = "Context";
export const kPrimaryMarkTitle = "The context you are working in: captures go here, and leaving it saves a checkpoint";
export const kPrimaryMarkLabel = "The context you are working in";
export const kComposerMarkText = "The composer is here";
export const kNothingOpenText = "Nothing is open here.";

/** A primary panel shows the active context whatever its subject says; any other its own. */
export function useShownContext(panel: PanelInstance): string | null {
  const primary = useWorkspaceStore((s) => s.ws.roles.primary === panel.id);
  const active = useUiStore((s) => s.contextId);
  return primary ? active : contextOfPanel(panel);
}

export function useContextPanelTitle(panel: PanelInstance): string {
  const shown = useShownContext(panel);
  const title = useDataStore((s) => (shown === null ? undefined : s.contexts.find((c) => c.id === shown)?.title));
  if (shown === null) return kNoContextTitle;
  return typeof title === "string" && title !== "" ? title : kContextFallbackTitle;
}

/** A scroll anywhere inside the block: the stream position is part of the saved state. */
function useScrollSaves(onScroll: () => void) {
  const block = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const element = block.current;
    if (!element) return;
    // Scroll events do not bubble; the capture phase sees every scroller inside.
    element.addEventListener("scroll", onScroll, true);
    return () => element.removeEventListener("scroll", onScroll, true);
  }, [onScroll]);
  return block;
}

/**
 * The details a panel shows are of the context it showed them for: another context in the same
 * panel starts without them. Before the first paint, so the new context never shows them.
 */
export function useDetailsOfOneContext(panelId: string, shown: string | null) {
  const before = useRef(shown);
  useLayoutEffect(() => {
    const was = before.current;
    before.current = shown;
    if (was === null || shown === null || was === shown) return;
    if (workspaceStore.getState().ws.instances[panelId]?.state.details === true) patchPanelState(panelId, { details: false });
  }, [panelId, shown]);
}

function ContextPanelView({ panel }: PanelViewProps) {
  const shown = useShownContext(panel);
  useDetailsOfOneContext(panel.id, shown);
  const primary = useWorkspaceStore((s) => s.ws.roles.primary === panel.id);
  const block = useScrollSaves(scheduleWorkspaceSave);
  const empty = shown === null;
  return (
    <div
      ref={block}
      className={empty ? "flex h-full items-center justify-center overflow-auto p-4 text-muted-foreground" : "h-full min-h-0"}
      data-context-panel={shown ?? ""}
      data-panel-view={panel.id}
      data-primary={primary ? "" : undefined}
    >
      {empty ? (primary ? <StartView /> : kNothingOpenText) : <StreamPanel contextId={shown} panelId={panel.id} Header={PanelHeaderPlace} />}
    </div>
  );
}

function PenIcon() {
  return (
    <svg width={12} height={12} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} aria-hidden="true">
      <path d="M12 20h9" />
      <path d="M16.5 3.5a2.1 2.1 0 0 1 3 3L7 19l-4 1 1-4Z" />
    </svg>
  );
}

function ContextPanelMarks({ panel }: PanelViewProps) {
  const primary = useWorkspaceStore((s) => s.ws.roles.primary === panel.id);
  const composer = useWorkspaceStore((s) => s.ws.roles.composer === panel.id);
  if (primary)
    return (
      <span
        className="ml-1 inline-block h-1.5 w-1.5 shrink-0 rounded-full bg-accent"
        title={kPrimaryMarkTitle}
        aria-label={kPrimaryMarkLabel}
        role="img"
      />
    );
  if (composer)
    return (
      <span className="ml-1 inline-flex shrink-0" title={kComposerMarkText} aria-label={kComposerMarkText} role="img">
        <PenIcon />
      </span>
    );
  return null;
}

const isString = (value: unknown): value is string => typeof value === "string";

function readSpot(value: unknown): StreamSpot | undefined {
  if (typeof value !== "object" || value === null) return undefined;
  const { key, cursor, offset, atEnd } = value as Record<string, unknown>;
  if (!isString(key) || !isString(cursor)) return undefined;
  return { key, cursor, offset: typeof offset === "number" ? offset : 0, atEnd: atEnd === true };
}

function readReadingMark(value: unknown): ReadingMark | undefined {
  if (typeof value !== "object" || value === null) return undefined;
  const { id, cursor } = value as Record<string, unknown>;
  if (typeof id !== "string" || (cursor !== null && typeof cursor !== "string")) return undefined;
  return { id, cursor };
}

export const contextPanelType: PanelType = {
  id: "context",
  label: "Context",
  icon: FileTextIcon,
  multiple: contextPanelInfo.multiple,
  views: contextPanelInfo.views,
  subject: contextPanelInfo.subject,
  subjectOptional: contextPanelInfo.subjectOptional,
  minWidth: 360,
  minHeight: 260,
  component: ContextPanelView,
  useTitle: useContextPanelTitle,
  TabExtra: ContextPanelMarks,
  snapshot(panel) {
    const contextId = contextOfPanel(panel);
    if (contextId === null) return undefined;
    const spot = panelSpot(contextId, panel.id);
    const reading = readingMark(panel.id, contextId);
    if (!spot && !reading) return undefined;
    return { ...(spot ? { spot } : {}), ...(reading ? { reading } : {}) };
  },
  restore(panel) {
    const contextId = contextOfPanel(panel) ?? (isString(panel.state.contextId) ? panel.state.contextId : null);
    if (contextId === null) return;
    const spot = readSpot(panel.state.spot);
    if (spot) rememberSpot(contextId, spot, panel.id);
    const reading = readReadingMark(panel.state.reading);
    if (reading) setReadingMark(panel.id, contextId, reading);
  },
};
