// The "link-thought" dialog: find a thought by its words and link it to the notebook.
import { useEffect, useState } from "react";
import { CommandClient } from "../../frame/commands/commandClient";
import { Button } from "../../frame/controls/Button";
import type { DialogFields } from "../../frame/dialogs/dialogRequest";
import { uiStore } from "../../frame/ui/uiStore";
import { ChooserDialog, type ChooserOption } from "./ChooserList";
import { linkThoughtToNotebook } from "./notebookActions";
import { linkDescription, linkEmptyText, linkQuery, linkRows, type ThoughtHit } from "./pickerRules";
import { useDelayedResults } from "./useDelayedResults";

export const kLinkSearchLimit = 20;
const close = () => uiStore.getState().closeDialog();

/** The thoughts the notebook links to now, read once when the dialog opens. */
function useLinkedThoughtIds(notebookId: string): ReadonlySet<string> {
  const [ids, setIds] = useState<ReadonlySet<string>>(new Set());
  useEffect(() => {
    let live = true;
    CommandClient.exploration
      .get(notebookId)
      .then((detail) => {
        const thoughts = (detail as { thoughts?: { id: string }[] } | null)?.thoughts ?? [];
        if (live) setIds(new Set(thoughts.map((t) => t.id)));
      })
      .catch(() => {});
    return () => {
      live = false;
    };
  }, [notebookId]);
  return ids;
}

export function LinkThoughtDialog({ notebookId, title }: DialogFields<"link-thought">) {
  const [query, setQuery] = useState("");
  const [added, setAdded] = useState<ReadonlySet<string>>(new Set());
  const stored = useLinkedThoughtIds(notebookId);
  const searched = linkQuery(query);
  const results = useDelayedResults(searched, async (q) => {
    const reply = (await CommandClient.search(q, kLinkSearchLimit)) as { entries?: ThoughtHit[] } | null;
    return reply?.entries ?? [];
  });
  const hits = searched === null ? undefined : results;
  const linked = new Set([...stored, ...added]);

  const link = async (hit: ThoughtHit) => {
    if (await linkThoughtToNotebook(notebookId, hit.id)) setAdded((now) => new Set([...now, hit.id]));
  };

  const options: ChooserOption[] = linkRows(hits, linked).map((row) => ({
    key: row.key,
    icon: row.done ? "✓" : "·",
    label: row.label,
    secondary: row.secondary,
    done: row.done,
    onChoose: () => void link(row.hit),
  }));

  return (
    <ChooserDialog
      title="Link a thought"
      description={linkDescription(title)}
      onClose={close}
      query={query}
      onQuery={setQuery}
      placeholder="Search your thoughts…"
      options={options}
      emptyText={linkEmptyText(query, hits)}
      footer={<Button onClick={close}>Done</Button>}
    />
  );
}
