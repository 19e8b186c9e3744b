// The main window's Knowledge page: one search box over the notebooks filed in Knowledge.
import { useState } from "react";
import { Input } from "../../frame/controls/Input";
import { KnowledgeHome } from "./KnowledgeHome";
import { KnowledgeNotice } from "./KnowledgeNotice";
import { KnowledgeResults } from "./KnowledgeResults";
import { takeStoredQuery, useKnowledgeConversions, useKnowledgeNotebooks, useKnowledgeSearch, useKnowledgeState } from "./useKnowledgeData";

function SearchIcon() {
  return (
    <svg width={15} height={15} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} aria-hidden="true">
      <circle cx="11" cy="11" r="7" />
      <path d="m20 20-3.5-3.5" />
    </svg>
  );
}

export function KnowledgeView() {
  const [text, setText] = useState(takeStoredQuery);
  const { state, reload } = useKnowledgeState();
  const notebooks = useKnowledgeNotebooks();
  const conversions = useKnowledgeConversions();
  const reply = useKnowledgeSearch(text, state);
  const blank = text.trim() === "";
  return (
    <div className="h-full min-h-0 overflow-y-auto" data-knowledge-view="">
      <div className="mx-auto flex max-w-[46rem] flex-col gap-4 px-6 py-8">
        <header className="flex flex-col gap-1">
          <h1 className="text-[20px] font-semibold">Knowledge</h1>
          <p className="text-[12.5px] text-muted-foreground">
            The notebooks you added to Knowledge, kept with the contexts they come from. Add one from its context’s Notebooks.
          </p>
        </header>
        <div className="flex flex-col gap-1.5">
          <label className="relative flex items-center">
            <span className="pointer-events-none absolute left-2.5 text-muted-foreground">
              <SearchIcon />
            </span>
            <Input
              autoFocus
              type="search"
              className="pl-8"
              value={text}
              placeholder="Search your notebooks by meaning and by words…"
              aria-label="Search your notebooks by meaning and by words…"
              onChange={(event) => setText(event.currentTarget.value)}
            />
          </label>
          <KnowledgeNotice state={state} reload={reload} />
        </div>
        {blank ? <KnowledgeHome notebooks={notebooks} conversions={conversions} /> : <KnowledgeResults text={text} reply={reply} />}
      </div>
    </div>
  );
}
