// A context panel's view filter: taken over from its stream source until the user changes it,
// with spent values dropped, and the source kept loading the filter in force.
import { useCallback, useEffect, useMemo, useState } from "react";
import { sameStreamFilter, type StreamActions, type StreamData } from "../../frame/sessions/streamSessions";
import {
  barCountsFromHead,
  filterInForce,
  filterSignature,
  serverFilter,
  viewFilterFromServer,
  type BarCounts,
  type ServerFilter,
  type ViewFilter,
} from "../../frame/stream/viewFilter";

export interface PanelViewFilter {
  /** What the user chose (or what the source had), spent values included. */
  filter: ViewFilter;
  /** The filter the bar shows and the stream is loaded with. */
  inForce: ViewFilter;
  server: ServerFilter | null;
  signature: string;
  counts: BarCounts | null;
  /** The panel's own choice from now on. */
  setFilter: (next: ViewFilter) => void;
}

export function usePanelViewFilter(data: StreamData | null, actions: StreamActions): PanelViewFilter {
  const [own, setOwn] = useState<ViewFilter | null>(null);
  const sourceFilter = data?.filter ?? null;
  const filter = useMemo(() => own ?? viewFilterFromServer(sourceFilter), [own, sourceFilter]);
  const head = data?.head ?? null;
  const counts = useMemo(() => barCountsFromHead(head), [head]);
  const inForce = useMemo(() => filterInForce(filter, counts), [filter, counts]);
  const signature = filterSignature(inForce);
  const server = useMemo(() => serverFilter(inForce), [signature]); // eslint-disable-line react-hooks/exhaustive-deps

  const ready = !!data?.head && !!data?.win;
  useEffect(() => {
    if (ready && !sameStreamFilter(sourceFilter, server)) void actions.setFilter(server);
  }, [ready, sourceFilter, server, actions]);

  const setFilter = useCallback((next: ViewFilter) => setOwn(next), []);
  return { filter, inForce, server, signature, counts, setFilter };
}
