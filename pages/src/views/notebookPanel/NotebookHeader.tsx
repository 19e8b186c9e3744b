// The notebook's title field and its menu.
import { memo, useEffect, useRef, useSyncExternalStore } from "react";
import { Button, Menu, MenuItem, MenuSeparator } from "../../frame/controls";
import { dialogRegistry } from "../../frame/dialogs/dialogRegistry";
import { titleFocus } from "../../frame/notebooks/focusRequests";
import { focusWhenReady } from "../../frame/notebooks/focusWhenReady";
import { kUntitledNotebook } from "../../frame/notebooks/noteList";
import { editNotebookTitle, saveNotebookTitle } from "../../frame/notebooks/pageNotebooks";
import { uiStore } from "../../frame/ui/uiStore";
import { DotsIcon } from "./notebookIcons";
import { shownNotebookTitle } from "./panelState";

const kRenameFocusMs = 60;


const hasConvertDialog = () => dialogRegistry.lookup("convert") !== undefined;

// Kept from drawing again while the user types in a note.
export const NotebookHeader = memo(function NotebookHeader({
  notebookId,
  title,
  titleDraft,
  onDelete,
}: {
  notebookId: string;
  title: string;
  titleDraft: string | null;
  onDelete(): void;
}) {
  const input = useRef<HTMLInputElement>(null);
  // The update item appears once the conversion pages have registered their dialog.
  const canConvert = useSyncExternalStore(dialogRegistry.subscribe, hasConvertDialog, hasConvertDialog);
  const value = titleDraft ?? title;

  useEffect(() => {
    const field = input.current;
    if (!field || !titleFocus.has(notebookId)) return;
    titleFocus.take(notebookId);
    return focusWhenReady(field, () => field.select());
  }, [notebookId]);

  const focusTitle = () =>
    setTimeout(() => {
      input.current?.focus();
      input.current?.select();
    }, kRenameFocusMs);

  return (
    <div className="flex shrink-0 items-center gap-2 px-3 py-2">
      <input
        ref={input}
        className="min-w-0 flex-1 rounded-md border border-transparent bg-transparent px-1.5 py-1 text-[15px] font-semibold outline-none hover:border-border focus:border-accent"
        value={value}
        placeholder={kUntitledNotebook}
        aria-label="Notebook title"
        onChange={(e) => editNotebookTitle(notebookId, e.target.value)}
        onBlur={() => void saveNotebookTitle(notebookId, true)}
        onFocus={(e) => {
          if (e.currentTarget.value === kUntitledNotebook) e.currentTarget.select();
        }}
        onKeyDown={(e) => {
          if (e.key === "Enter" && !e.nativeEvent.isComposing) {
            e.preventDefault();
            e.currentTarget.blur();
          }
        }}
      />
      <Menu
        aria-label="Notebook actions"
        trigger={
          <Button variant="ghost" size="icon" aria-label="Notebook actions" title="Notebook actions">
            <DotsIcon />
          </Button>
        }
      >
        <MenuItem
          onSelect={() =>
            uiStore.getState().openDialog({
              type: "link-thought",
              notebookId,
              title: shownNotebookTitle(title, titleDraft),
            })
          }
        >
          Link a thought…
        </MenuItem>
        {canConvert && (
          <MenuItem onSelect={() => uiStore.getState().openDialog({ type: "convert", notebookId })}>
            Update from its contexts…
          </MenuItem>
        )}
        <MenuItem onSelect={focusTitle}>Rename</MenuItem>
        <MenuSeparator />
        <MenuItem danger onSelect={onDelete}>
          Delete this notebook…
        </MenuItem>
      </Menu>
    </div>
  );
});
