// The sections and notebooks a Knowledge search found, each opening its notebook at the note.
import { openNotebook } from "../notebookPickers";
import { BookIcon } from "../../frame/shared/lineIcons";
import { switchContext } from "../../frame/app/actions";
import { relativeTime } from "../../frame/shared/format";
import { HitText } from "../../frame/shared/HitText";
import { useDataStore } from "../../frame/store/dataStore";
import { keyLabel } from "../../frame/ui/platform";
import { citedLabel, hitTitle, matchWord, nothingFoundHeading, type KnowledgeHit, type KnowledgeSearchReply } from "./knowledgeRules";
import { plainExcerpt } from "./excerptText";
import { kKnowledgeSourceEvent } from "../../frame/ui/pageEvents";

function HitSources({ hit }: { hit: KnowledgeHit }) {
  const contexts = useDataStore((s) => s.contexts);
  if (hit.context_ids.length === 0 && !(hit.thoughts_total > 0)) return null;
  return (
    <div className="flex flex-wrap items-center gap-1 px-3 pb-2 text-[11.5px] text-muted-foreground">
      <span>from</span>
      {hit.context_ids.map((id) => {
        const title = contexts.find((c) => c.id === id)?.title;
        return (
          <button
            key={id}
            type="button"
            className="underline-offset-2 hover:text-foreground hover:underline"
            onClick={() => {
              void switchContext(id);
              window.dispatchEvent(new CustomEvent(kKnowledgeSourceEvent));
            }}
          >
            {typeof title === "string" && title !== "" ? title : "a context in the Archive"}
          </button>
        );
      })}
      {hit.thoughts_total > 0 && <span>{citedLabel(hit.thoughts_total)}</span>}
    </div>
  );
}

function HitRow({ hit }: { hit: KnowledgeHit }) {
  const inNotebook = hit.note_id !== null && hit.notebook_title ? hit.notebook_title : null;
  return (
    <li className="rounded-lg border border-border" data-knowledge-hit={hit.note_id ?? hit.notebook_id} data-match={matchWord(hit)}>
      <button
        type="button"
        className="flex w-full flex-col gap-1 rounded-lg px-3 py-2 text-left hover:bg-muted"
        onClick={() => openNotebook(hit.notebook_id, hit.note_id)}
      >
        <span className="flex w-full items-center gap-2 text-[13.5px]">
          <BookIcon size={14} className="shrink-0 text-muted-foreground" />
          <span className="min-w-0 truncate font-medium">{hitTitle(hit)}</span>
          {inNotebook && <span className="min-w-0 truncate text-[12px] text-muted-foreground">in {inNotebook}</span>}
          <span className="ml-auto shrink-0 text-[11.5px] text-muted-foreground">{relativeTime(hit.updated_at)}</span>
        </span>
      </button>
      {hit.excerpt !== "" && (
        <p className="selectable line-clamp-2 px-3 pb-2 text-[12.5px] text-muted-foreground" data-knowledge-excerpt="">
          <HitText text={plainExcerpt(hit.excerpt)} />
        </p>
      )}
      <HitSources hit={hit} />
    </li>
  );
}

export function KnowledgeResults({ text, reply }: { text: string; reply: KnowledgeSearchReply | null }) {
  if (!reply) return <p className="text-[13px] text-muted-foreground">Searching…</p>;
  if (reply.hits.length === 0)
    return (
      <div className="flex flex-col gap-1" data-knowledge-nothing="">
        <h2 className="text-[14px] font-medium">{nothingFoundHeading(text.trim())}</h2>
        <p className="text-[12.5px] text-muted-foreground">
          Only the notebooks you added to Knowledge are searched here, by meaning and by words. Find a context or a note with{" "}
          {keyLabel("Ctrl+K")}; archived contexts and Inbox tasks are searched in the Archive.
        </p>
      </div>
    );
  return (
    <div className="flex flex-col gap-2">
      <p className="text-[12px] font-medium text-muted-foreground">
        Sections of your notebooks <span>{reply.hits.length}</span>
      </p>
      <ul className="flex flex-col gap-2">
        {reply.hits.map((hit) => (
          <HitRow key={`${hit.notebook_id}:${hit.note_id ?? ""}`} hit={hit} />
        ))}
      </ul>
    </div>
  );
}
