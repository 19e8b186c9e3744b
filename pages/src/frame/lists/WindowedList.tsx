// A scrolling list that mounts only the rows in view (and a few beyond), so a list of
// thousands draws as fast as a screenful. Rows keep their document order, so Tab walks them;
// a row that gets the focus is scrolled into view by the browser, which draws the next ones.
// The rows named by `keep` and the row holding the focus stay mounted when scrolled away:
// a drag keeps its pointer capture and a focused control keeps its focus.
import { defaultRangeExtractor, useVirtualizer, type VirtualItem } from "@tanstack/react-virtual";
import {
  useCallback,
  useImperativeHandle,
  useRef,
  useState,
  type FocusEvent,
  type HTMLAttributes,
  type ReactNode,
  type Ref,
} from "react";
import { withKeptRows } from "./keptRange";
import { rowRuns } from "./rowRuns";

/** What a list's owner may ask of it beyond its props. */
export interface WindowedListHandle {
  /** Scrolls the least needed to show the row at `index`, drawing it. */
  showIndex(index: number): void;
}

export interface WindowedListProps<T> extends Omit<HTMLAttributes<HTMLDivElement>, "children"> {
  items: readonly T[];
  itemKey(item: T): string;
  /** A first guess at a row's height in pixels; each drawn row is measured. */
  estimateHeight(item: T): number;
  renderItem(item: T): ReactNode;
  /** Indexes drawn even out of view. */
  keep?: readonly (number | null)[];
  /** Rows drawn beyond each end of the view. */
  overscan?: number;
  /**
   * Rows of one group are drawn inside one element of their own, given `groupProps` of that
   * group (a tree's role and name, say), so several trees can share one scroll box. A group's
   * rows must follow one another.
   */
  groupOf?(item: T): string | undefined;
  groupProps?: Readonly<Record<string, HTMLAttributes<HTMLDivElement>>>;
  /** The scrolling element, for owners that listen to it or scroll it. */
  scrollerRef?: Ref<HTMLDivElement>;
  handleRef?: Ref<WindowedListHandle>;
}

const kNoneKept: readonly (number | null)[] = [];

export function WindowedList<T>({
  items,
  itemKey,
  estimateHeight,
  renderItem,
  keep = kNoneKept,
  overscan = 8,
  groupOf,
  groupProps,
  scrollerRef,
  handleRef,
  onFocus,
  ...scrollProps
}: WindowedListProps<T>) {
  const scroller = useRef<HTMLDivElement | null>(null);
  const [focused, setFocused] = useState<number | null>(null);
  const count = items.length;
  const rangeExtractor = useCallback(
    (range: Parameters<typeof defaultRangeExtractor>[0]) => withKeptRows(defaultRangeExtractor(range), [...keep, focused], count),
    [keep, focused, count],
  );
  const virtualizer = useVirtualizer({
    count,
    getScrollElement: () => scroller.current,
    estimateSize: (index) => estimateHeight(items[index]),
    getItemKey: (index) => itemKey(items[index]),
    overscan,
    rangeExtractor,
  });
  useImperativeHandle(handleRef, () => ({ showIndex: (index) => virtualizer.scrollToIndex(index, { align: "auto" }) }), [virtualizer]);
  const setScroller = useCallback(
    (element: HTMLDivElement | null) => {
      scroller.current = element;
      if (typeof scrollerRef === "function") scrollerRef(element);
      else if (scrollerRef) scrollerRef.current = element;
    },
    [scrollerRef],
  );
  const noteFocus = (event: FocusEvent<HTMLDivElement>) => {
    const row = (event.target as Element).closest<HTMLElement>("[data-window-row]");
    if (row) setFocused(Number(row.dataset.windowRow));
    onFocus?.(event);
  };
  const drawRow = (row: VirtualItem) => (
    <div
      key={row.key}
      data-index={row.index}
      data-window-row={row.index}
      ref={virtualizer.measureElement}
      style={{ position: "absolute", top: 0, left: 0, width: "100%", transform: `translateY(${row.start}px)`, pointerEvents: "auto" }}
    >
      {renderItem(items[row.index])}
    </div>
  );
  const drawn = virtualizer.getVirtualItems();
  return (
    <div ref={setScroller} onFocus={noteFocus} {...scrollProps}>
      <div style={{ height: virtualizer.getTotalSize(), position: "relative" }}>
        {groupOf
          ? rowRuns(drawn, (row) => groupOf(items[row.index])).map((run) =>
              run.group === undefined ? (
                run.rows.map(drawRow)
              ) : (
                // The group's element covers the whole list and lets the pointer through to what lies
                // under it, so its rows sit where they would without it.
                <div key={`group:${run.group}`} {...groupProps?.[run.group]} style={{ position: "absolute", inset: 0, pointerEvents: "none" }}>
                  {run.rows.map(drawRow)}
                </div>
              ),
            )
          : drawn.map(drawRow)}
      </div>
    </div>
  );
}
