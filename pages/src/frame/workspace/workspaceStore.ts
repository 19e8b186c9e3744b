// The live workspace and what the dock last reported about itself.
import { useStore } from "zustand";
import { createStore, type StoreApi } from "zustand/vanilla";
import type { CollapsedGroup } from "./dockHost";
import { kSidebarDefaultWidth, kWorkspaceVersion, type Workspace } from "./workspace";

export interface WorkspaceState {
  ws: Workspace;
  loaded: boolean;
  collapsed: CollapsedGroup[];
  activeId: string | null;
  maximized: boolean;
  visibleCount: number;
}

export type WorkspaceStore = StoreApi<WorkspaceState>;

/** What the store holds before the saved workspace is read: no panels at all. */
export function emptyWorkspace(): Workspace {
  return {
    v: kWorkspaceVersion,
    instances: {},
    roles: {},
    layout: null,
    closed: [],
    sidebar: { visible: true, width: kSidebarDefaultWidth },
  };
}

export function createWorkspaceStore(): WorkspaceStore {
  return createStore<WorkspaceState>()(() => ({
    ws: emptyWorkspace(),
    loaded: false,
    collapsed: [],
    activeId: null,
    maximized: false,
    visibleCount: 0,
  }));
}

export const workspaceStore: WorkspaceStore = createWorkspaceStore();

export function useWorkspaceStore<T>(selector: (state: WorkspaceState) => T): T {
  return useStore(workspaceStore, selector);
}
