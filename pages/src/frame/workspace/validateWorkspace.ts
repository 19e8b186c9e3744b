// Reading a saved workspace back: whatever the text holds, the result is a usable
// workspace and a list of what had to be left out.
import { clampSidebarWidth, defaultWorkspace, withAtLeastOnePanel } from "./workspaceOps";
import {
  kClosedKept,
  kSidebarDefaultWidth,
  kWorkspaceVersion,
  subjectKinds,
  type ClosedPanel,
  type PanelInstance,
  type PanelSeed,
  type PanelSubject,
  type Roles,
  type SidebarState,
  type SubjectKind,
  type TypeLookup,
  type Workspace,
} from "./workspace";

export const kProblemUnreadable = "the saved workspace could not be read";
export const kProblemNewer = "the saved workspace is from a newer version of Moraine";
export const kProblemPanelsUnreadable = "the saved panels could not be read";
export const kProblemMalformedPanel = "a panel record was malformed and was left out";
export const kProblemLayoutMismatch = "the saved arrangement did not match the panels, so they were arranged the default way";
export const kProblemNoPanel = "no saved panel could be restored, so a new one was opened";
export const problemUnknownKind = (type: string) => `a panel of an unknown kind ("${type}") was left out`;
export const problemNoSubject = (type: string) => `a "${type}" panel had no usable subject and was left out`;
export const problemSecondOfType = (type: string) => `a second "${type}" panel was left out (only one is allowed)`;
export const problemSecondOfSubject = (kind: SubjectKind) =>
  `a second panel for the same ${kind} was left out (one panel each)`;

export interface ValidateOptions {
  seed: PanelSeed;
  typeOf: TypeLookup;
  /** The panel ids of a saved dock layout, or null when the value is no layout. */
  layoutPanelIds: (layout: unknown) => string[] | null;
}

export interface ValidatedWorkspace {
  ws: Workspace;
  problems: string[];
  /** The whole record was replaced by the default one. */
  fellBack: boolean;
}

export const kUnusableSubject = "unusable";

type Fields = Record<string, unknown>;

const isFields = (value: unknown): value is Fields =>
  typeof value === "object" && value !== null && !Array.isArray(value);

const isNonEmptyString = (value: unknown): value is string => typeof value === "string" && value !== "";

export function readSubject(value: unknown): PanelSubject | null | typeof kUnusableSubject {
  if (value === undefined || value === null) return null;
  if (!isFields(value)) return kUnusableSubject;
  const { kind, id } = value;
  if (!subjectKinds.includes(kind as SubjectKind) || !isNonEmptyString(id)) return kUnusableSubject;
  return { kind: kind as SubjectKind, id };
}

export function readPanelRecord(
  key: string | undefined,
  record: unknown,
  typeOf: TypeLookup,
  problems: string[],
): PanelInstance | undefined {
  if (
    !isFields(record) ||
    !isNonEmptyString(record.id) ||
    (key !== undefined && key !== record.id) ||
    typeof record.type !== "string"
  ) {
    problems.push(kProblemMalformedPanel);
    return undefined;
  }
  const { id, type } = record;
  const info = typeOf(type);
  if (!info) {
    problems.push(problemUnknownKind(type));
    return undefined;
  }
  const subject = readSubject(record.subject);
  const fits =
    subject !== kUnusableSubject &&
    (subject === null ? info.subject === null || info.subjectOptional : subject.kind === info.subject);
  if (!fits) {
    problems.push(problemNoSubject(type));
    return undefined;
  }
  return { id, type, subject, state: isFields(record.state) ? { ...record.state } : {} };
}

/** Stream panels become empty context panels; the first takes both roles. */
export function upgradeWorkspaceV1(raw: Fields): Fields {
  let first: string | null = null;
  let instances = raw.instances;
  if (isFields(raw.instances)) {
    // Built from entries, not by assignment: a key such as "__proto__" stays a key.
    instances = Object.fromEntries(
      Object.entries(raw.instances).map(([key, record]) => {
        if (!isFields(record) || record.type !== "stream") return [key, record];
        first ??= key;
        return [key, { ...record, type: "context", subject: null }];
      }),
    );
  }
  const roles = first === null ? {} : { primary: first, composer: first };
  return { ...raw, v: kWorkspaceVersion, instances, roles };
}

function readSidebar(value: unknown): SidebarState {
  const saved = isFields(value) ? value : {};
  return {
    visible: typeof saved.visible === "boolean" ? saved.visible : true,
    width: typeof saved.width === "number" ? clampSidebarWidth(saved.width) : kSidebarDefaultWidth,
  };
}

function sameIds(a: string[], b: string[]): boolean {
  if (a.length !== b.length) return false;
  const x = [...a].sort();
  const y = [...b].sort();
  return x.every((id, i) => id === y[i]);
}

/** The two known roles belong to context panels; any other saved role only needs a panel. */
const roleFits = (role: string, panel: PanelInstance) =>
  (role !== "primary" && role !== "composer") || panel.type === "context";

export function validateWorkspace(raw: unknown, options: ValidateOptions): ValidatedWorkspace {
  const { seed, typeOf } = options;
  if (raw === null || raw === undefined) return { ws: defaultWorkspace(seed), problems: [], fellBack: false };
  if (!isFields(raw) || typeof raw.v !== "number")
    return { ws: defaultWorkspace(seed), problems: [kProblemUnreadable], fellBack: true };
  if (raw.v > kWorkspaceVersion) return { ws: defaultWorkspace(seed), problems: [kProblemNewer], fellBack: true };
  const record = raw.v === 1 ? upgradeWorkspaceV1(raw) : raw;

  const problems: string[] = [];
  // Maps while reading: a hand-edited key such as "__proto__" or "constructor" is
  // only a key, never a lookup into the object prototype.
  const instances = new Map<string, PanelInstance>();
  if (isFields(record.instances)) {
    for (const [key, entry] of Object.entries(record.instances)) {
      const panel = readPanelRecord(key, entry, typeOf, problems);
      if (!panel) continue;
      const info = typeOf(panel.type)!;
      const sameType = [...instances.values()].filter((p) => p.type === panel.type);
      if (!info.multiple && sameType.length > 0) {
        problems.push(problemSecondOfType(panel.type));
        continue;
      }
      const { subject } = panel;
      if (
        info.multiple &&
        !info.views &&
        subject !== null &&
        sameType.some((p) => p.subject !== null && p.subject.kind === subject.kind && p.subject.id === subject.id)
      ) {
        problems.push(problemSecondOfSubject(subject.kind));
        continue;
      }
      instances.set(panel.id, panel);
    }
  } else problems.push(kProblemPanelsUnreadable);

  const closed: ClosedPanel[] = [];
  if (Array.isArray(record.closed)) {
    for (const entry of record.closed) {
      const panel = readPanelRecord(undefined, entry, typeOf, []);
      if (!panel || panel.subject === null || instances.has(panel.id) || closed.some((c) => c.id === panel.id)) continue;
      const closedAt = (entry as Fields).closedAt;
      closed.push({ ...panel, closedAt: typeof closedAt === "number" ? closedAt : 0 });
    }
  }

  const roles = new Map<string, string | null>();
  if (isFields(record.roles)) {
    for (const [role, id] of Object.entries(record.roles)) {
      const panel = typeof id === "string" ? instances.get(id) : undefined;
      roles.set(role, panel && roleFits(role, panel) ? panel.id : null);
    }
  }

  const sidebar = readSidebar(record.sidebar);

  let layout: unknown = record.layout ?? null;
  if (layout !== null) {
    const ids = options.layoutPanelIds(layout);
    if (ids === null || !sameIds(ids, [...instances.keys()])) {
      problems.push(kProblemLayoutMismatch);
      layout = null;
    }
  }

  let ws: Workspace = {
    v: kWorkspaceVersion,
    instances: Object.fromEntries(instances),
    roles: Object.fromEntries(roles) as Roles,
    layout,
    closed: closed.slice(0, kClosedKept),
    sidebar,
  };
  if (instances.size === 0) {
    ws = withAtLeastOnePanel({ ...ws, layout: null }, seed);
    if (isFields(record.instances) && Object.keys(record.instances).length > 0) problems.push(kProblemNoPanel);
  }
  return { ws, problems, fellBack: false };
}

/** The panel ids of the dock library's saved layout: the keys of its `panels`. */
export function layoutPanelIds(layout: unknown): string[] | null {
  if (!isFields(layout) || !isFields(layout.grid) || !isFields(layout.panels)) return null;
  return Object.keys(layout.panels);
}
