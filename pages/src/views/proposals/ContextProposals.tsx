// A context header's "Proposals" line: the proposals that draw on the context, active or set aside.
import { useEffect, useState } from "react";
import { CommandClient } from "../../frame/commands/commandClient";
import { Button } from "../../frame/controls";
import { ChevronDownIcon, SparklesIcon } from "../../frame/shared/icons";
import { classNames } from "../../frame/shared/classNames";
import { useDataStore } from "../../frame/store/dataStore";
import { Chip } from "./Chip";
import { openProposal } from "./pageProposals";
import { contextLine, newCountLabel, savedLabel, splitProposals } from "./proposalLists";
import type { ProposalListItem } from "./proposalTypes";

/** The context's proposals, archived ones too; reloaded on each change of the Knowledge stamp. */
function useContextProposals(contextId: string): ProposalListItem[] {
  const stamp = useDataStore((s) => s.stamps.knowledge);
  const [list, setList] = useState<ProposalListItem[]>([]);
  useEffect(() => {
    let live = true;
    CommandClient.proposals
      .list(contextId, true)
      .then((reply) => {
        if (live && Array.isArray(reply)) setList(reply as ProposalListItem[]);
      })
      .catch(() => {});
    return () => {
      live = false;
    };
  }, [contextId, stamp]);
  return list;
}

function ProposalRow({ item, contextId }: { item: ProposalListItem; contextId: string }) {
  const saved = savedLabel(item.status);
  return (
    <li>
      <button
        type="button"
        data-context-proposal={item.id}
        className="block w-full min-w-0 rounded-md px-1 py-0.5 text-left hover:bg-muted"
        onClick={() => openProposal(item, contextId)}
      >
        <span className="flex items-center gap-1.5">
          <span className="min-w-0 truncate text-[13px]">{item.title}</span>
          {item.unread && <Chip>New</Chip>}
          {saved && <Chip>{saved}</Chip>}
        </span>
        <span className="block truncate text-[11.5px] text-muted-foreground">{contextLine(item, contextId)}</span>
        {item.preview !== "" && <span className="block truncate text-[11.5px] text-muted-foreground">{item.preview}</span>}
      </button>
    </li>
  );
}

export function ContextProposals({ contextId }: { contextId: string }) {
  const list = useContextProposals(contextId);
  const [open, setOpen] = useState(false);
  const [showArchived, setShowArchived] = useState(false);
  const { active, archived, visible } = splitProposals(list);
  if (!visible) return null;
  const archivedShown = showArchived && archived.length > 0;
  const shown = archivedShown ? archived : active;
  const fresh = newCountLabel(active.filter((p) => p.unread).length);
  return (
    // Held to the header's width, so that a long title or preview ends in an ellipsis inside the panel.
    <div className="flex min-w-0 max-w-full flex-col gap-1" data-context-proposals={contextId}>
      <div className="flex flex-wrap items-center gap-2">
        <Button size="sm" variant="ghost" aria-expanded={open} onClick={() => setOpen(!open)}>
          <SparklesIcon size={13} /> Proposals <span className="text-muted-foreground">{active.length}</span>
          {fresh !== "" && (
            <span data-proposals-new="" className="rounded-full bg-accent px-1.5 text-[10.5px] font-semibold text-accent-foreground">
              {fresh}
            </span>
          )}
          <ChevronDownIcon size={12} className={classNames("transition-transform", open && "rotate-180")} />
        </Button>
      </div>
      {open && (
        <div className="flex flex-col gap-1">
          {archived.length > 0 && (
            <Button size="sm" variant="ghost" className="self-start" onClick={() => setShowArchived(!archivedShown)}>
              {archivedShown ? "Show the active ones" : `Show archived (${archived.length})`}
            </Button>
          )}
          {shown.length === 0 ? (
            <p className="text-[12.5px] text-muted-foreground">{archivedShown ? "Nothing archived." : "Nothing active."}</p>
          ) : (
            <ul className="flex flex-col">
              {shown.map((item) => (
                <ProposalRow key={item.id} item={item} contextId={contextId} />
              ))}
            </ul>
          )}
        </div>
      )}
    </div>
  );
}
