// The panel types the dock can show, registered by their modules as they load.
import type { ComponentType } from "react";
import type { IconProps } from "../shared/icons";
import type { PanelInstance, PanelState, PanelTypeInfo, SubjectKind } from "./workspace";

export interface PanelViewProps {
  panel: PanelInstance;
}

export interface PanelType {
  id: string;
  label: string;
  icon: ComponentType<IconProps>;
  multiple: boolean;
  views: boolean;
  subject: SubjectKind | null;
  subjectOptional: boolean;
  minWidth: number;
  minHeight: number;
  component: ComponentType<PanelViewProps>;
  /** A hook: the tab title of the panel, following its changes. */
  useTitle: (panel: PanelInstance) => string;
  TabExtra?: ComponentType<PanelViewProps>;
  /** What to merge into the panel's saved `state`, or nothing. */
  snapshot?: (panel: PanelInstance) => PanelState | undefined;
  /** Run once for each restored panel when the workspace is loaded. */
  restore?: (panel: PanelInstance) => void;
}

export interface PanelRegistry {
  register(type: PanelType): void;
  get(id: string): PanelType | undefined;
  info(id: string): PanelTypeInfo | undefined;
  all(): PanelType[];
}

export function createPanelRegistry(): PanelRegistry {
  const types = new Map<string, PanelType>();
  return {
    register(type) {
      if (types.has(type.id)) throw new Error(`panel type "${type.id}" is registered twice`);
      types.set(type.id, type);
    },
    get: (id) => types.get(id),
    info(id) {
      const type = types.get(id);
      if (!type) return undefined;
      return { multiple: type.multiple, subject: type.subject, subjectOptional: type.subjectOptional, views: type.views };
    },
    all: () => [...types.values()],
  };
}

export const panelRegistry: PanelRegistry = createPanelRegistry();

export function registerPanelType(type: PanelType): void {
  panelRegistry.register(type);
}

export function panelTypeOf(id: string): PanelType | undefined {
  return panelRegistry.get(id);
}

export function panelTypeInfo(id: string): PanelTypeInfo | undefined {
  return panelRegistry.info(id);
}
