// The strip below the dock with one chip per collapsed group.
import { panelTypeOf, type PanelType } from "../workspace/panelRegistry";
import type { CollapsedGroup } from "../workspace/dockHost";
import type { PanelInstance } from "../workspace/workspace";
import { revealPanel } from "../workspace/workspaceController";
import { useWorkspaceStore } from "../workspace/workspaceStore";

export const kAutoChipTitle =
  "Collapsed because the window is too narrow for it. It comes back when there is room, or click to show it now";
export const kHandChipTitle = "Show it again, where it was";

function ChipTitle({ panel, type }: { panel: PanelInstance; type: PanelType }) {
  const title = type.useTitle(panel);
  const Icon = type.icon;
  return (
    <>
      <Icon size={13} className="shrink-0 opacity-60" />
      <span className="max-w-[12rem] truncate">{title}</span>
    </>
  );
}

export function CollapsedPanelChip({ group }: { group: CollapsedGroup }) {
  const firstId = group.ids[0];
  const panel = useWorkspaceStore((s) => s.ws.instances[firstId]);
  const type = panel ? panelTypeOf(panel.type) : undefined;
  const more = group.ids.length - 1;
  return (
    <button
      type="button"
      data-collapsed-chip={firstId}
      data-auto={group.auto ? "" : undefined}
      title={group.auto ? kAutoChipTitle : kHandChipTitle}
      onClick={() => revealPanel(firstId)}
      className="flex h-6 items-center gap-1.5 rounded-md border border-border px-2 text-[12px] text-foreground hover:bg-muted"
    >
      {panel && type && <ChipTitle panel={panel} type={type} />}
      {more > 0 && <span className="text-muted-foreground">+{more}</span>}
      {group.auto && <em className="text-muted-foreground">no room</em>}
    </button>
  );
}

export function CollapsedPanelsStrip() {
  const collapsed = useWorkspaceStore((s) => s.collapsed);
  if (collapsed.length === 0) return null;
  return (
    <div
      role="toolbar"
      aria-label="Collapsed panels"
      className="mor-collapsed-strip flex shrink-0 items-center gap-1.5 overflow-x-auto border-t border-border px-2 py-1"
      data-collapsed-strip=""
    >
      <span className="label mr-1 text-muted-foreground">Collapsed</span>
      {collapsed.map((group) => (
        <CollapsedPanelChip key={group.ids[0]} group={group} />
      ))}
    </div>
  );
}
