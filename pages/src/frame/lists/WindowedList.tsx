// A scrolling list that mounts only the rows in view (and a few beyond), so a list of
// thousands draws as fast as a screenful. Rows keep their document order, so Tab walks them;
// a row that gets the focus is scrolled into view by the browser, which draws the next ones.
// The rows named by `keep` and the row holding the focus stay mounted when scrolled away:
// a drag keeps its pointer capture and a focused control keeps its focus.
import { defaultRangeExtractor, useVirtualizer } from "@tanstack/react-virtual";
import { useCallback, useRef, useState, type FocusEvent, type HTMLAttributes, type ReactNode } from "react";
import { withKeptRows } from "./keptRange";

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
}

const kNoneKept: readonly (number | null)[] = [];

export function WindowedList<T>({
  items,
  itemKey,
  estimateHeight,
  renderItem,
  keep = kNoneKept,
  overscan = 8,
  onFocus,
  ...scrollProps
}: WindowedListProps<T>) {
  const scroller = useRef<HTMLDivElement>(null);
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
  const noteFocus = (event: FocusEvent<HTMLDivElement>) => {
    const row = (event.target as Element).closest<HTMLElement>("[data-window-row]");
    if (row) setFocused(Number(row.dataset.windowRow));
    onFocus?.(event);
  };
  return (
    <div ref={scroller} onFocus={noteFocus} {...scrollProps}>
      <div style={{ height: virtualizer.getTotalSize(), position: "relative" }}>
        {virtualizer.getVirtualItems().map((row) => (
          <div
            key={row.key}
            data-index={row.index}
            data-window-row={row.index}
            ref={virtualizer.measureElement}
            style={{ position: "absolute", top: 0, left: 0, width: "100%", transform: `translateY(${row.start}px)` }}
          >
            {renderItem(items[row.index])}
          </div>
        ))}
      </div>
    </div>
  );
}
