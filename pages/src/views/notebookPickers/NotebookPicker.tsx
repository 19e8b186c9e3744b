// The "notebook-picker" dialog: add a thought to a notebook, or open one.
import { useState } from "react";
import { CommandClient } from "../../frame/commands/commandClient";
import type { DialogFields } from "../../frame/dialogs/dialogRequest";
import { BookIcon } from "../../frame/shared/lineIcons";
import { toast } from "../../frame/ui/toast";
import { uiStore } from "../../frame/ui/uiStore";
import { ChooserDialog, type ChooserOption } from "./ChooserList";
import { createNotebook, linkThoughtToNotebook, openNotebook } from "./notebookActions";
import {
  addedToNotebookNotice,
  pickerDescription,
  pickerEmptyText,
  pickerRows,
  pickerTitle,
  type NotebookListItem,
  type PickerRow,
} from "./pickerRules";
import { useDelayedResults } from "./useDelayedResults";

const close = () => uiStore.getState().closeDialog();

export function NotebookPicker({ thought }: DialogFields<"notebook-picker">) {
  const [query, setQuery] = useState("");
  const trimmed = query.trim();
  const results = useDelayedResults(trimmed, (q) =>
    CommandClient.exploration.list(q, thought?.id ?? null) as Promise<NotebookListItem[]>,
  );

  const choose = async (row: PickerRow) => {
    close();
    const notebook = row.notebook;
    if (notebook === null) {
      await createNotebook(thought?.id ?? null);
      return;
    }
    if (!thought) {
      openNotebook(notebook.id);
      return;
    }
    if (await linkThoughtToNotebook(notebook.id, thought.id)) toast.info(addedToNotebookNotice(notebook.title));
  };

  const options: ChooserOption[] = pickerRows(results, !!thought).map((row) => ({
    key: row.key,
    icon: row.done ? "✓" : <BookIcon size={14} />,
    label: row.label,
    secondary: row.secondary,
    done: row.done,
    onChoose: () => void choose(row),
  }));

  return (
    <ChooserDialog
      title={pickerTitle(!!thought)}
      description={thought ? pickerDescription(thought.label) : undefined}
      onClose={close}
      query={query}
      onQuery={setQuery}
      placeholder="Search notebooks…"
      options={options}
      emptyText={pickerEmptyText(results, query)}
    />
  );
}
