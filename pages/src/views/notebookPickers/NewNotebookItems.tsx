// "New notebook" and "Open a notebook…": in the workspace's "Open a panel" menu and in a
// context's actions menu.
import { MenuItem } from "../../frame/controls";
import { addOpenPanelEntries, type OpenPanelEntry } from "../../frame/dock/openPanelEntries";
import { uiStore } from "../../frame/ui/uiStore";
import { createNotebook } from "./notebookActions";

export const newNotebookEntries: readonly OpenPanelEntry[] = [
  { label: "New notebook", onSelect: () => void createNotebook(null) },
  { label: "Open a notebook…", onSelect: () => uiStore.getState().openDialog({ type: "notebook-picker" }) },
];

export function NewNotebookItems() {
  return newNotebookEntries.map((entry) => (
    <MenuItem key={entry.label} onSelect={() => entry.onSelect()}>
      {entry.label}
    </MenuItem>
  ));
}

/** Puts the two entries into the "Open a panel" menu; gives the function that takes them out. */
export function addNewNotebookEntries(): () => void {
  return addOpenPanelEntries(newNotebookEntries);
}
