// The Archive: archived folders with their contexts, archived contexts and Inbox tasks,
// searched, restored and deleted from here. Mounted only while it is the view shown.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { CommandClient } from "../../frame/commands/commandClient";
import { Input } from "../../frame/controls";
import { ArchiveBoxIcon } from "../../frame/shared/lineIcons";
import { useDataStore } from "../../frame/store/dataStore";
import { SearchIcon } from "../../frame/shared/listIcons";
import { ArchiveList } from "./ArchiveList";
import {
  archiveCounts,
  archivedTree,
  archivePlace,
  fromPlace,
  isEmptyArchive,
  kNoMatches,
  searchResults,
  type ArchiveListing,
  type SearchAnswer,
} from "./archiveModel";


const kSearchDelayMs = 120;
const kSearchLimit = 40;

/** The last listing; reloaded on every change of the Archive, a late or failed answer changes nothing. */
function useListing(stamp: number): ArchiveListing | null {
  const [listing, setListing] = useState<ArchiveListing | null>(null);
  const latest = useRef(0);
  useEffect(() => {
    const mine = ++latest.current;
    CommandClient.archive
      .list()
      .then((answer) => {
        if (latest.current === mine) setListing(answer as ArchiveListing);
      })
      .catch(() => {});
    return () => {
      // Leaving the view drops whatever is still on its way.
      latest.current += 1;
    };
  }, [stamp]);
  return listing;
}

/** The answer for the trimmed query, 120 ms after it last changed; a failed search finds nothing. */
function useSearch(query: string, stamp: number): { query: string; answer: SearchAnswer } | null {
  const [result, setResult] = useState<{ query: string; answer: SearchAnswer } | null>(null);
  useEffect(() => {
    if (query === "") {
      setResult(null);
      return;
    }
    let current = true;
    const timer = setTimeout(() => {
      void CommandClient.archive
        .search(query, kSearchLimit)
        .then((answer) => answer as SearchAnswer, () => kNoMatches)
        .then((answer) => {
          if (current) setResult({ query, answer: answer ?? kNoMatches });
        });
    }, kSearchDelayMs);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [query, stamp]);
  return query === "" ? null : result;
}

export function ArchiveView() {
  const stamp = useDataStore((s) => s.stamps.archive);
  const liveFolders = useDataStore((s) => s.folders);
  const listing = useListing(stamp);
  const [text, setText] = useState("");
  const query = text.trim();
  const search = useSearch(query, stamp);
  const [open, setOpen] = useState<Record<string, true>>({});
  const toggle = useCallback(
    (id: string) =>
      setOpen((now) => {
        const next = { ...now };
        if (next[id]) delete next[id];
        else next[id] = true;
        return next;
      }),
    [],
  );
  const tree = useMemo(() => (listing ? archivedTree(listing) : null), [listing]);
  const results = useMemo(
    () => (listing && tree && search ? searchResults(listing, tree, search.answer, search.query) : null),
    [listing, tree, search],
  );
  const empty = listing !== null && isEmptyArchive(listing);

  const loose = useMemo(() => (tree ? tree.loose.map((context) => ({ context, place: fromPlace(context, liveFolders) })) : []), [tree, liveFolders]);
  const found = useMemo(
    () => (results && tree ? results.contexts.map(({ context, snippet }) => ({ context, snippet, place: archivePlace(context, tree.byId) })) : []),
    [results, tree],
  );

  let body: React.ReactNode = null;
  let list: React.ReactNode = null;
  if (!listing || !tree) body = null;
  else if (empty)
    body = (
      <div className="flex flex-col items-center gap-2 py-16 text-center text-muted-foreground">
        <ArchiveBoxIcon size={28} />
        <p className="text-[14px] font-medium text-foreground">Nothing is archived.</p>
        <p className="max-w-md text-[12.5px]">
          Archive a context or a whole folder from its ⋯ menu, or a task from the Inbox, to put it away without deleting it. It
          waits here until you restore it.
        </p>
      </div>
    );
  else if (query !== "" && !results) body = <p className="px-2.5 py-6 text-[13px] text-muted-foreground">Searching…</p>;
  else if (results?.nothing)
    body = (
      <div className="px-2.5 py-10 text-center text-muted-foreground">
        <p className="text-[13.5px] text-foreground">Nothing found for “{search!.query}” in the Archive.</p>
        <p className="mt-1 text-[12.5px]">
          Search matches whole words and word beginnings, in contexts, their notes, files and checkpoint notes, and Inbox tasks.
        </p>
      </div>
    );
  else if (results)
    list = (
      <ArchiveList
        key="found"
        folders={results.folders}
        contexts={found}
        contextCount={results.contextCount}
        tasks={listing.captures}
        taskMatches={results.tasks}
        open={open}
        onToggle={toggle}
      />
    );
  else
    list = (
      <ArchiveList
        key="all"
        folders={tree.roots}
        contexts={loose}
        contextCount={listing.contexts.length}
        tasks={listing.captures}
        open={open}
        onToggle={toggle}
      />
    );

  return (
    <div className="flex h-full min-h-0 flex-col" data-archive-view="">
      <header className="shrink-0 px-8 pb-3 pt-10">
        <div className="mx-auto max-w-[820px]">
          <h1 className="text-[20px] font-semibold">Archive</h1>
          <p className="mt-1 text-[13px] text-muted-foreground">
            Contexts and Inbox tasks you have put away. Nothing here is deleted: restore anything to bring it back where it was.
            Notebooks are not archived: they stay with their contexts.
            {listing && !empty && (
              <span data-archive-counts="" className="ml-1.5 text-foreground/80">
                {archiveCounts(listing)}
              </span>
            )}
          </p>
          {listing && !empty && (
            <div className="relative mt-3">
              <SearchIcon size={15} className="pointer-events-none absolute left-2.5 top-1/2 -translate-y-1/2 text-muted-foreground" />
              <Input
                type="search"
                className="pl-8"
                placeholder="Search the Archive…"
                aria-label="Search the Archive"
                value={text}
                onChange={(event) => setText(event.target.value)}
              />
            </div>
          )}
        </div>
      </header>
      {list ?? (
        <div className="min-h-0 flex-1 overflow-y-auto px-8 pb-10">
          <div className="mx-auto max-w-[820px]" data-archive="">
            {body}
          </div>
        </div>
      )}
    </div>
  );
}
