// Pure operations on a workspace. None changes its input; when nothing changes the same
// value comes back, so callers compare by identity.
import { newPanelId } from "./panelId";
import {
  contextPanelInfo,
  kClosedKept,
  kSidebarDefaultWidth,
  kSidebarMaxWidth,
  kSidebarMinWidth,
  kWorkspaceVersion,
  sameSubject,
  type ClosedPanel,
  type PanelInstance,
  type PanelSeed,
  type PanelState,
  type PanelSubject,
  type PanelTypeInfo,
  type PlaceOptions,
  type Placement,
  type RoleName,
  type Roles,
  type Workspace,
} from "./workspace";

function newPanel(type: string, subject: PanelSubject | null): PanelInstance {
  return { id: newPanelId(), type, subject, state: {} };
}

function rolesWith(roles: Roles, names: readonly string[], id: string | null): Roles {
  const next: Roles = { ...roles };
  for (const name of names) next[name] = id;
  return next;
}

/** Every role that named the panel now names nothing. */
function rolesWithout(roles: Roles, id: string): Roles {
  let next = roles;
  for (const [name, value] of Object.entries(roles)) {
    if (value !== id) continue;
    if (next === roles) next = { ...roles };
    next[name] = null;
  }
  return next;
}

function withoutInstance(instances: Record<string, PanelInstance>, id: string): Record<string, PanelInstance> {
  const next = { ...instances };
  delete next[id];
  return next;
}

function openRecord(record: ClosedPanel): PanelInstance {
  const { closedAt: _closedAt, ...panel } = record;
  return panel;
}

const panels = (ws: Workspace) => Object.values(ws.instances);

export function defaultWorkspace(seed: PanelSeed): Workspace {
  const panel = newPanel(seed.type, seed.subject);
  return {
    v: kWorkspaceVersion,
    instances: { [panel.id]: panel },
    roles: rolesWith({}, seed.roles, panel.id),
    layout: null,
    closed: [],
    sidebar: { visible: true, width: kSidebarDefaultWidth },
  };
}

export function clampSidebarWidth(x: unknown): number {
  if (typeof x !== "number" || !Number.isFinite(x)) return kSidebarDefaultWidth;
  return Math.min(kSidebarMaxWidth, Math.max(kSidebarMinWidth, Math.round(x)));
}

export function placePanel(
  ws: Workspace,
  type: string,
  subject: PanelSubject | null,
  info: PanelTypeInfo,
  options: PlaceOptions = {},
): Placement {
  const reusable = info.multiple
    ? options.another && info.views
      ? undefined
      : panels(ws).find((p) => p.type === type && sameSubject(p.subject, subject))
    : panels(ws).find((p) => p.type === type);
  if (reusable) return { ws, instance: reusable, how: "existing" };

  const closedIndex = ws.closed.findIndex((c) => c.type === type && sameSubject(c.subject, subject));
  if (closedIndex >= 0) {
    const instance = openRecord(ws.closed[closedIndex]);
    return {
      ws: {
        ...ws,
        instances: { ...ws.instances, [instance.id]: instance },
        closed: ws.closed.filter((_, i) => i !== closedIndex),
      },
      instance,
      how: "reopened",
    };
  }

  const instance = newPanel(type, subject);
  return { ws: { ...ws, instances: { ...ws.instances, [instance.id]: instance } }, instance, how: "new" };
}

export function withPanelClosed(ws: Workspace, id: string, closedAt: number): Workspace {
  const panel = ws.instances[id];
  if (!panel) return ws;
  const closed = panel.subject
    ? [{ ...panel, closedAt }, ...ws.closed.filter((c) => c.id !== id)].slice(0, kClosedKept)
    : ws.closed;
  return { ...ws, instances: withoutInstance(ws.instances, id), roles: rolesWithout(ws.roles, id), closed };
}

/** The closed record with that id (no id: the most recent) back among the panels. */
export function withPanelReopened(ws: Workspace, id?: string): { ws: Workspace; instance: PanelInstance } | null {
  const index = id === undefined ? (ws.closed.length > 0 ? 0 : -1) : ws.closed.findIndex((c) => c.id === id);
  if (index < 0) return null;
  const instance = openRecord(ws.closed[index]);
  return {
    ws: {
      ...ws,
      instances: { ...ws.instances, [instance.id]: instance },
      closed: ws.closed.filter((_, i) => i !== index),
    },
    instance,
  };
}

function withPanel(ws: Workspace, panel: PanelInstance): Workspace {
  return { ...ws, instances: { ...ws.instances, [panel.id]: panel } };
}

export function withPanelState(ws: Workspace, id: string, patch: PanelState): Workspace {
  const panel = ws.instances[id];
  if (!panel) return ws;
  if (Object.entries(patch).every(([key, value]) => key in panel.state && Object.is(panel.state[key], value))) return ws;
  return withPanel(ws, { ...panel, state: { ...panel.state, ...patch } });
}

export function withPanelSubject(ws: Workspace, id: string, subject: PanelSubject | null): Workspace {
  const panel = ws.instances[id];
  if (!panel || sameSubject(panel.subject, subject)) return ws;
  return withPanel(ws, { ...panel, subject });
}

export function withRole(ws: Workspace, role: RoleName, id: string | null): Workspace {
  if (id !== null && !ws.instances[id]) return ws;
  if ((ws.roles[role] ?? null) === id) return ws;
  return { ...ws, roles: { ...ws.roles, [role]: id } };
}

export function withAtLeastOnePanel(ws: Workspace, seed: PanelSeed): Workspace {
  if (panels(ws).length > 0) return ws;
  const panel = newPanel(seed.type, seed.subject);
  return { ...ws, instances: { [panel.id]: panel }, roles: rolesWith(ws.roles, seed.roles, panel.id), layout: null };
}

export function withoutSubjects(
  ws: Workspace,
  test: (subject: PanelSubject) => boolean,
  seed: PanelSeed,
): { ws: Workspace; dropped: PanelInstance[] } {
  const passes = (subject: PanelSubject | null) => subject !== null && test(subject);
  const dropped = panels(ws).filter((p) => passes(p.subject));
  const closed = ws.closed.filter((c) => !passes(c.subject));
  if (dropped.length === 0 && closed.length === ws.closed.length) return { ws, dropped };
  let instances = ws.instances;
  let roles = ws.roles;
  for (const panel of dropped) {
    instances = withoutInstance(instances, panel.id);
    roles = rolesWithout(roles, panel.id);
  }
  return { ws: withAtLeastOnePanel({ ...ws, instances, roles, closed }, seed), dropped };
}

const isContextPanel = (panel: PanelInstance | undefined): panel is PanelInstance => panel?.type === "context";

function rolePanel(ws: Workspace, role: RoleName): PanelInstance | undefined {
  const id = ws.roles[role];
  return typeof id === "string" ? ws.instances[id] : undefined;
}

export function withComposerRole(ws: Workspace): Workspace {
  if (isContextPanel(rolePanel(ws, "composer"))) return ws;
  const target = rolePanel(ws, "primary") ?? panels(ws).find((p) => isContextPanel(p));
  return withRole(ws, "composer", target?.id ?? null);
}

/** A context panel showing the context: the composer's panel preferred, else the first. */
function contextPanelShowing(ws: Workspace, contextId: string, except?: string): PanelInstance | undefined {
  const shows = (p: PanelInstance | undefined): p is PanelInstance =>
    p !== undefined && p.id !== except && contextOfPanel(p) === contextId;
  const composer = rolePanel(ws, "composer");
  return shows(composer) ? composer : panels(ws).find(shows);
}

export function withPrimaryRole(ws: Workspace, contextId: string | null): Workspace {
  if (contextId === null || rolePanel(ws, "primary")) return ws;
  const target = contextPanelShowing(ws, contextId);
  return target ? withRole(ws, "primary", target.id) : ws;
}

export interface PrimaryFollowing {
  ws: Workspace;
  added: PanelInstance | null;
  removed: string[];
}

export function withPrimaryFollowing(ws: Workspace, contextId: string | null): PrimaryFollowing {
  const primary = rolePanel(ws, "primary");
  if (contextId === null) {
    return { ws: primary ? withPanelSubject(ws, primary.id, null) : ws, added: null, removed: [] };
  }
  const subject: PanelSubject = { kind: "context", id: contextId };
  if (primary && sameSubject(primary.subject, subject)) return { ws, added: null, removed: [] };

  const other = contextPanelShowing(ws, contextId, primary?.id);
  if (other) {
    let next = withRole(ws, "primary", other.id);
    const removed: string[] = [];
    if (primary && primary.subject === null) {
      next = { ...next, instances: withoutInstance(next.instances, primary.id), roles: rolesWithout(next.roles, primary.id) };
      removed.push(primary.id);
    }
    return { ws: withComposerRole(next), added: null, removed };
  }

  if (primary) return { ws: withPanelSubject(ws, primary.id, subject), added: null, removed: [] };

  const placed = placePanel(ws, "context", subject, contextPanelInfo);
  const next = withComposerRole(withRole(placed.ws, "primary", placed.instance.id));
  return { ws: next, added: placed.how === "existing" ? null : placed.instance, removed: [] };
}

export function contextOfPanel(panel: PanelInstance): string | null {
  return panel.type === "context" && panel.subject?.kind === "context" ? panel.subject.id : null;
}

/** The primary panel's context first, then every panel's in order, each once. */
export function openContextIds(ws: Workspace): string[] {
  const primary = rolePanel(ws, "primary");
  const ids = new Set<string>();
  for (const panel of primary ? [primary, ...panels(ws)] : panels(ws)) {
    const id = contextOfPanel(panel);
    if (id !== null) ids.add(id);
  }
  return [...ids];
}
