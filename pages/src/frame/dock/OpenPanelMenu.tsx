// The "Open a panel" menu of every dock group.
import { useSyncExternalStore } from "react";
import { Menu, MenuItem, MenuLabel, MenuSeparator } from "../controls";
import { registerOpenBesideDialog } from "../dialogs";
import { useDataStore } from "../store/dataStore";
import { uiStore } from "../ui/uiStore";
import { panelTypeOf } from "../workspace/panelRegistry";
import { openContextBeside, reopenClosedPanel } from "../workspace/workspaceController";
import { useWorkspaceStore } from "../workspace/workspaceStore";
import { PlusIcon } from "../shared/lineIcons";
import { closedPanelTitle } from "./closedPanelTitle";
import { openPanelEntries } from "./openPanelEntries";

const kLabel = "Open a panel";

// The menu's first entry asks for this picker.
registerOpenBesideDialog(openContextBeside);

export function OpenPanelMenu() {
  const lastClosed = useWorkspaceStore((s) => s.ws.closed[0]);
  const contexts = useDataStore((s) => s.contexts);
  const extra = useSyncExternalStore(openPanelEntries.subscribe, openPanelEntries.snapshot, openPanelEntries.snapshot);
  const closedTitle = lastClosed ? closedPanelTitle(lastClosed, contexts, (type) => panelTypeOf(type)?.label) : null;

  return (
    <Menu
      aria-label={kLabel}
      trigger={
        <button type="button" className="mor-group-action" aria-label={kLabel} title={kLabel}>
          <PlusIcon size={14} />
        </button>
      }
    >
      <MenuItem onSelect={() => uiStore.getState().openDialog({ type: "open-beside" })}>Open a context beside…</MenuItem>
      {extra.map((entry) => (
        <MenuItem key={entry.label} onSelect={() => entry.onSelect()}>
          {entry.label}
        </MenuItem>
      ))}
      {closedTitle !== null && (
        <>
          <MenuSeparator />
          <MenuLabel>Recently closed</MenuLabel>
          <MenuItem tag="Ctrl+Shift+T" onSelect={() => void reopenClosedPanel()}>
            Reopen <span className="inline-block max-w-[16rem] truncate align-bottom">“{closedTitle}”</span>
          </MenuItem>
        </>
      )}
    </Menu>
  );
}
