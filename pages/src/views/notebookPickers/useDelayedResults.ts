// Results of a lookup that follows a typed query: asked a moment after the typing stops, and
// kept on screen until a newer answer replaces them.
import { useEffect, useRef, useState } from "react";
import { runGuarded } from "../../frame/ui/runGuarded";
import { toast, type Toaster } from "../../frame/ui/toast";

export const kResultsDelayMs = 140;

/**
 * The loader's latest answer for `query`, or undefined before the first one. A null query asks
 * nothing. An empty query is asked at once; any other after `kResultsDelayMs`. An answer for a
 * query that has changed since is dropped; a failure is told and keeps the previous results.
 */
export function useDelayedResults<T>(
  query: string | null,
  loader: (query: string) => Promise<T>,
  toaster: Toaster = toast,
): T | undefined {
  const [results, setResults] = useState<T | undefined>(undefined);
  const load = useRef(loader);
  load.current = loader;
  useEffect(() => {
    if (query === null) return;
    let live = true;
    const run = async () => {
      const answer = await runGuarded(() => load.current(query), toaster);
      if (live && answer) setResults(() => answer.value);
    };
    const timer = setTimeout(() => void run(), query === "" ? 0 : kResultsDelayMs);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [query, toaster]);
  return results;
}
