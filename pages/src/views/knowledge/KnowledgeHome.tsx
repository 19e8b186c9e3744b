// Knowledge while the search box is blank: what it is, and the notebooks filed in it.
import { openNotebook, notebookTitleOrUntitled, type NotebookListItem } from "../notebookPickers";
import { BookIcon } from "../../frame/shared/lineIcons";
import { dateTimeLabel, relativeTime } from "../../frame/shared/format";
import { kHomeIntro, notebookNotesLine, notInKnowledgeText } from "./knowledgeRules";

export function KnowledgeHome({ notebooks }: { notebooks: readonly NotebookListItem[] }) {
  const filed = notebooks.filter((n) => n.in_knowledge);
  const outside = notInKnowledgeText(notebooks.length - filed.length);
  return (
    <div className="flex flex-col gap-3" data-knowledge-home="">
      <p className="text-[12.5px] text-muted-foreground">{kHomeIntro}</p>
      {outside && <p className="text-[12.5px] text-muted-foreground" data-knowledge-outside="">{outside}</p>}
      {filed.length === 0 ? (
        <div className="flex flex-col gap-1">
          <h2 className="text-[14px] font-medium">No notebooks in Knowledge yet.</h2>
          <p className="text-[12.5px] text-muted-foreground">
            Make one from a thought, from the + menu, or convert a whole context with its ⋯ menu → Convert to notebook,
            then add it to Knowledge.
          </p>
        </div>
      ) : (
        <div className="flex flex-col gap-2">
          <p className="text-[12px] font-medium text-muted-foreground">
            Notebooks <span>{filed.length}</span>
          </p>
          <ul className="flex flex-col gap-1">
            {filed.map((n) => (
              <li key={n.id}>
                <button
                  type="button"
                  className="flex w-full items-center gap-2 rounded-lg border border-border px-3 py-2 text-left hover:bg-muted"
                  data-knowledge-notebook={n.id}
                  onClick={() => openNotebook(n.id)}
                >
                  <BookIcon size={14} className="shrink-0 text-muted-foreground" />
                  <span className="flex min-w-0 flex-1 flex-col">
                    <span className="truncate text-[13.5px]">{notebookTitleOrUntitled(n.title)}</span>
                    <span className="truncate text-[11.5px] text-muted-foreground">{notebookNotesLine(n.notes, n.thoughts)}</span>
                  </span>
                  <span className="shrink-0 text-[11.5px] text-muted-foreground" title={dateTimeLabel(n.updated_at)}>
                    {relativeTime(n.updated_at)}
                  </span>
                </button>
              </li>
            ))}
          </ul>
        </div>
      )}
    </div>
  );
}
