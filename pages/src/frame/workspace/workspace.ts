// The record of the Working view's dock: which panels exist, what each shows, who holds
// the primary and composer roles, the dock's saved layout, lately closed panels and the
// context list's visibility and width. Saved as JSON with the keys in this order.

export const kWorkspaceVersion = 2;
export const kClosedKept = 10;
export const kSidebarMinWidth = 220;
export const kSidebarMaxWidth = 420;
export const kSidebarDefaultWidth = 272;

export type SubjectKind = "context" | "thought" | "exploration" | "proposal";

export const subjectKinds: readonly SubjectKind[] = ["context", "thought", "exploration", "proposal"];

export interface PanelSubject {
  kind: SubjectKind;
  id: string;
}

export type PanelState = Record<string, unknown>;

export interface PanelInstance {
  id: string;
  type: string;
  subject: PanelSubject | null;
  state: PanelState;
}

export interface ClosedPanel extends PanelInstance {
  closedAt: number;
}

export type RoleName = "primary" | "composer";

/** Role name -> panel id; unknown role names from a saved record are kept as they came. */
export type Roles = Partial<Record<RoleName, string | null>> & Record<string, string | null>;

export interface SidebarState {
  visible: boolean;
  width: number;
}

export interface Workspace {
  v: number;
  instances: Record<string, PanelInstance>;
  roles: Roles;
  layout: unknown;
  closed: ClosedPanel[];
  sidebar: SidebarState;
}

/** What the model needs of a registered panel type. */
export interface PanelTypeInfo {
  multiple: boolean;
  subject: SubjectKind | null;
  subjectOptional: boolean;
  views: boolean;
}

/** What a fresh panel is made from wherever one is needed. */
export interface PanelSeed {
  type: string;
  subject: PanelSubject | null;
  roles: RoleName[];
}

export const contextSeed: PanelSeed = { type: "context", subject: null, roles: ["primary", "composer"] };

export type PlaceHow = "existing" | "reopened" | "new";

export interface Placement {
  ws: Workspace;
  instance: PanelInstance;
  how: PlaceHow;
}

export interface PlaceOptions {
  /** A further panel: one showing the same subject is not reused (for types with `views`). */
  another?: boolean;
}

export type TypeLookup = (type: string) => PanelTypeInfo | undefined;

export function sameSubject(a: PanelSubject | null, b: PanelSubject | null): boolean {
  if (a === null || b === null) return a === b;
  return a.kind === b.kind && a.id === b.id;
}

/** The context panel type's needs, which the model itself relies on (the seed, the primary panel). */
export const contextPanelInfo: PanelTypeInfo = { multiple: true, subject: "context", subjectOptional: true, views: true };
