// Knowledge while the search box is blank: what it is, the conversions under way or waiting,
// and the notebooks filed in it.
import type { ReactNode } from "react";
import { uiStore } from "../../frame/ui/uiStore";
import { classNames } from "../../frame/shared/classNames";
import { conversionStatusLabel } from "../conversion";
import { openNotebook, notebookTitleOrUntitled, type NotebookListItem } from "../notebookPickers";
import { openProposal } from "../proposals";
import { conversionOpening, conversionRowLine, conversionRowTitle, type ConversionListItem } from "./conversionRows";
import { BookIcon } from "../../frame/shared/lineIcons";
import { dateTimeLabel, relativeTime } from "../../frame/shared/format";
import { kHomeIntro, notebookNotesLine, notInKnowledgeText } from "./knowledgeRules";

function openConversion(item: ConversionListItem): void {
  const opening = conversionOpening(item);
  if (opening.kind === "proposal") openProposal(opening);
  else uiStore.getState().openDialog(opening.request);
}

/** One row of the home's lists: an icon when given, two lines, and something at the right. */
function HomeRow({ lead, title, line, end, onOpen, mark }: {
  lead?: ReactNode;
  title: string;
  line: string;
  end: ReactNode;
  onOpen(): void;
  mark: Record<string, string>;
}) {
  return (
    <li>
      <button
        type="button"
        className="flex w-full items-center gap-2 rounded-lg border border-border px-3 py-2 text-left hover:bg-muted"
        onClick={onOpen}
        {...mark}
      >
        {lead}
        <span className="flex min-w-0 flex-1 flex-col">
          <span className="truncate text-[13.5px]">{title}</span>
          <span className="truncate text-[11.5px] text-muted-foreground">{line}</span>
        </span>
        {end}
      </button>
    </li>
  );
}

function Conversions({ conversions }: { conversions: readonly ConversionListItem[] }) {
  return (
    <div className="flex flex-col gap-2">
      <p className="text-[12px] font-medium text-muted-foreground">Conversions</p>
      <ul className="flex flex-col gap-1">
        {conversions.map((c) => (
          <HomeRow
            key={c.id}
            mark={{ "data-knowledge-conversion": c.id }}
            title={conversionRowTitle(c)}
            line={conversionRowLine(c)}
            onOpen={() => openConversion(c)}
            end={
              <span className={classNames("shrink-0 text-[11.5px]", c.status === "review" ? "text-accent" : "text-muted-foreground")}>
                {conversionStatusLabel(c.status, c.updates)}
              </span>
            }
          />
        ))}
      </ul>
    </div>
  );
}

export interface KnowledgeHomeProps {
  notebooks: readonly NotebookListItem[];
  conversions: readonly ConversionListItem[];
}

export function KnowledgeHome({ notebooks, conversions }: KnowledgeHomeProps) {
  const filed = notebooks.filter((n) => n.in_knowledge);
  const outside = notInKnowledgeText(notebooks.length - filed.length);
  return (
    <div className="flex flex-col gap-3" data-knowledge-home="">
      <p className="text-[12.5px] text-muted-foreground">{kHomeIntro}</p>
      {conversions.length > 0 && <Conversions conversions={conversions} />}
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
              <HomeRow
                key={n.id}
                mark={{ "data-knowledge-notebook": n.id }}
                lead={<BookIcon size={14} className="shrink-0 text-muted-foreground" />}
                title={notebookTitleOrUntitled(n.title)}
                line={notebookNotesLine(n.notes, n.thoughts)}
                onOpen={() => openNotebook(n.id)}
                end={
                  <span className="shrink-0 text-[11.5px] text-muted-foreground" title={dateTimeLabel(n.updated_at)}>
                    {relativeTime(n.updated_at)}
                  </span>
                }
              />
            ))}
          </ul>
        </div>
      )}
    </div>
  );
}
