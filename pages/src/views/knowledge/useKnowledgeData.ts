// What the Knowledge view loads: the model and index state (polled while it moves), the
// notebooks, and the search replies for the text in the box.
import { useCallback, useEffect, useRef, useState } from "react";
import { CommandClient } from "../../frame/commands/commandClient";
import { useDataStore } from "../../frame/store/dataStore";
import type { NotebookListItem } from "../notebookPickers";
import type { ConversionListItem } from "./conversionRows";
import { kKnowledgeSearchedEvent } from "../../frame/ui/pageEvents";
import { kFailedSearchReply, knowledgePolling, type KnowledgeSearchReply, type KnowledgeState } from "./knowledgeRules";

export const kSearchDelayMs = 120;
export const kStatePollMs = 1500;
export const kSearchLimit = 12;
export const kKnowledgeQueryKey = "mor.knowledgeQuery";

/** The text left for the view in session storage, taken once. */
export function takeStoredQuery(): string {
  try {
    const text = sessionStorage.getItem(kKnowledgeQueryKey);
    sessionStorage.removeItem(kKnowledgeQueryKey);
    return text ?? "";
  } catch {
    return "";
  }
}

/** Runs `load` now and whenever `stamp` moves; answers after the view has gone are dropped. */
function useStampedLoad<T>(stamp: number, load: () => Promise<T>, keep: (value: T) => void): void {
  useEffect(() => {
    let live = true;
    load().then(
      (value) => live && keep(value),
      () => {},
    );
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- only when the stamp moves: `load` and `keep` are made afresh on every render.
  }, [stamp]);
}

export function useKnowledgeState(): { state: KnowledgeState | null; reload: () => Promise<void> } {
  const stamp = useDataStore((s) => s.stamps.knowledge);
  const [state, setState] = useState<KnowledgeState | null>(null);
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);
  const reload = useCallback(async () => {
    try {
      const next = (await CommandClient.knowledge.state()) as KnowledgeState;
      if (live.current) setState(next);
    } catch {
      // The last state stays.
    }
  }, []);
  useEffect(() => void reload(), [stamp, reload]);
  const polling = knowledgePolling(state);
  useEffect(() => {
    if (!polling) return;
    const timer = setInterval(() => void reload(), kStatePollMs);
    return () => clearInterval(timer);
  }, [polling, reload]);
  return { state, reload };
}

/** The conversions running, waiting for review, stopped or failed. */
export function useKnowledgeConversions(): ConversionListItem[] {
  const stamp = useDataStore((s) => s.stamps.knowledge);
  const [list, setList] = useState<ConversionListItem[]>([]);
  useStampedLoad(
    stamp,
    () => CommandClient.conversion.list(false),
    (reply) => Array.isArray(reply) && setList(reply as ConversionListItem[]),
  );
  return list;
}

export function useKnowledgeNotebooks(): NotebookListItem[] {
  const stamp = useDataStore((s) => s.stamps.knowledge);
  const [list, setList] = useState<NotebookListItem[]>([]);
  useStampedLoad(
    stamp,
    () => CommandClient.exploration.list("", null),
    (reply) => Array.isArray(reply) && setList(reply as NotebookListItem[]),
  );
  return list;
}

/** The reply for the trimmed text, asked 120 ms after the inputs settle; null while the box is blank. */
export function useKnowledgeSearch(text: string, state: KnowledgeState | null): KnowledgeSearchReply | null {
  const stamp = useDataStore((s) => s.stamps.knowledge);
  const [reply, setReply] = useState<KnowledgeSearchReply | null>(null);
  const trimmed = text.trim();
  const indexed = state ? state.index.indexed : -1;
  const modelState = state ? state.model.state : "";
  useEffect(() => {
    if (trimmed === "") {
      setReply(null);
      return;
    }
    let live = true;
    // eslint-disable-next-line @typescript-eslint/no-misused-promises -- the search's failure is caught inside, and nothing waits for the timer.
    const timer = setTimeout(async () => {
      let next: KnowledgeSearchReply;
      try {
        next = (await CommandClient.knowledge.search(trimmed, kSearchLimit)) as KnowledgeSearchReply;
      } catch {
        next = kFailedSearchReply;
      }
      if (!live) return;
      setReply(next);
      if (next.hits.length > 0) window.dispatchEvent(new CustomEvent(kKnowledgeSearchedEvent));
    }, kSearchDelayMs);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [trimmed, stamp, indexed, modelState]);
  return trimmed === "" ? null : reply;
}
