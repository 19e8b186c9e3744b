// The notebooks a context feeds, in its panel's header: open one, file it in Knowledge or take
// it out, and show only the thoughts linked to notebooks.
import { useEffect, useState } from "react";
import { CommandClient } from "../../frame/commands/commandClient";
import { Button } from "../../frame/controls/Button";
import { BookIcon } from "../../frame/shared/lineIcons";
import { runGuarded } from "../../frame/ui/runGuarded";
import { useDataStore } from "../../frame/store/dataStore";
import { toast } from "../../frame/ui/toast";
import {
  contextNotebooksShown,
  kAddToKnowledgeTip,
  kLinkedFilterLabel,
  kNoNotebookFeeds,
  kNotebooksToggleTip,
  kRemoveFromKnowledgeTip,
  knowledgeFiledNotice,
  linkedFilterTip,
  notebookSummaryLine,
  type NotebookSummary,
} from "./contextNotebookRules";
import { notebookTitleOrUntitled } from "./notebookLabels";
import { openNotebook } from "./notebookActions";

/** The part of a panel's stream filter this list reads and switches. */
export interface NotebooksFilter {
  notebooks?: true;
}

export interface ContextNotebooksProps<F extends NotebooksFilter> {
  contextId: string;
  filter: F;
  setFilter(filter: F): unknown;
  /** The context's thoughts linked to at least one notebook. */
  linkedThoughts: number;
}

function useContextNotebooks(contextId: string): NotebookSummary[] {
  const stamp = useDataStore((s) => s.stamps.knowledge);
  const [list, setList] = useState<NotebookSummary[]>([]);
  useEffect(() => {
    let live = true;
    CommandClient.exploration
      .forContext(contextId)
      .then((reply) => {
        if (live && Array.isArray(reply)) setList(reply as NotebookSummary[]);
      })
      .catch(() => {});
    return () => {
      live = false;
    };
  }, [contextId, stamp]);
  return list;
}

async function setInKnowledge(notebook: NotebookSummary, inKnowledge: boolean): Promise<void> {
  const done = await runGuarded(() => CommandClient.exploration.setKnowledge(notebook.id, inKnowledge));
  if (done) toast.info(knowledgeFiledNotice(notebook.title, inKnowledge));
}

/** The filter with `notebooks` on, or with it left out. */
function withNotebooksFilter<F extends NotebooksFilter>(filter: F, on: boolean): F {
  const next = { ...filter };
  if (on) next.notebooks = true;
  else delete next.notebooks;
  return next;
}

function NotebookRow({ notebook }: { notebook: NotebookSummary }) {
  const title = notebookTitleOrUntitled(notebook.title);
  return (
    <li className="flex items-start gap-2 py-1" data-context-notebook={notebook.id}>
      <button
        type="button"
        className="min-w-0 flex-1 rounded-md px-1 text-left hover:bg-muted"
        onClick={() => openNotebook(notebook.id)}
      >
        <span className="block truncate text-[13px]">{title}</span>
        <span className="block truncate text-[11.5px] text-muted-foreground">{notebookSummaryLine(notebook)}</span>
      </button>
      <span className="shrink-0 pt-0.5 text-[11.5px] text-muted-foreground">
        {notebook.in_knowledge ? "In Knowledge" : "Not in Knowledge"}
      </span>
      <Button
        size="sm"
        variant="ghost"
        title={notebook.in_knowledge ? kRemoveFromKnowledgeTip : kAddToKnowledgeTip}
        onClick={() => void setInKnowledge(notebook, !notebook.in_knowledge)}
      >
        {notebook.in_knowledge ? "Remove from Knowledge" : "Add to Knowledge"}
      </Button>
    </li>
  );
}

export function ContextNotebooks<F extends NotebooksFilter>({ contextId, filter, setFilter, linkedThoughts }: ContextNotebooksProps<F>) {
  const list = useContextNotebooks(contextId);
  const [toggled, setToggled] = useState(false);
  const filterOn = filter.notebooks === true;
  if (!contextNotebooksShown(list, linkedThoughts, filterOn)) return null;
  const open = toggled || filterOn;
  return (
    <div className="flex flex-col gap-1" data-context-notebooks={contextId}>
      <div className="flex flex-wrap items-center gap-2">
        <Button
          size="sm"
          variant="ghost"
          aria-expanded={open}
          title={kNotebooksToggleTip}
          onClick={() => setToggled(!toggled)}
        >
          <BookIcon size={13} /> Notebooks <span className="text-muted-foreground">{list.length}</span>
        </Button>
        {(linkedThoughts > 0 || filterOn) && (
          <Button
            size="sm"
            variant="ghost"
            aria-pressed={filterOn}
            title={linkedFilterTip(linkedThoughts)}
            onClick={() => void setFilter(withNotebooksFilter(filter, !filterOn))}
          >
            {kLinkedFilterLabel} <span className="text-muted-foreground">{linkedThoughts}</span>
          </Button>
        )}
      </div>
      {open &&
        (list.length === 0 ? (
          <p className="text-[12.5px] text-muted-foreground">{kNoNotebookFeeds}</p>
        ) : (
          <ul className="flex flex-col">
            {list.map((notebook) => (
              <NotebookRow key={notebook.id} notebook={notebook} />
            ))}
          </ul>
        ))}
    </div>
  );
}
