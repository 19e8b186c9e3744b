// The picker of the context a capture goes into: a query field above at most eight rows.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { classNames } from "../../frame/shared/classNames";
import { destinationRows, pickerSelection, type BarContext, type ContextRef } from "./barModel";

export const kPickerPlaceholder = "Capture into which context?";
export const kNoMatchingContext = "No matching context.";

export interface DestinationPickerProps {
  contexts: readonly BarContext[];
  activeId: string | null;
  openIds: readonly string[];
  shownId: string | null;
  onPick(context: ContextRef): void;
  onClose(): void;
  // The bar's own keys (modes, the microphone, Escape) go back to the bar.
  onBarKey(event: KeyboardEvent<HTMLElement>): boolean;
}

export function DestinationPicker({ contexts, activeId, openIds, shownId, onPick, onClose, onBarKey }: DestinationPickerProps) {
  const [query, setQuery] = useState("");
  const [pointed, setPointed] = useState<number | null>(null);
  const [moved, setMoved] = useState<number | null>(null);
  const input = useRef<HTMLInputElement>(null);
  const rows = destinationRows(contexts, query, activeId, openIds);
  const settled = pointed ?? moved ?? pickerSelection(rows, query, shownId);
  const selected = rows.length ? Math.min(settled, rows.length - 1) : -1;

  useEffect(() => input.current?.focus(), []);

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.nativeEvent.isComposing) return;
    if (event.key === "Tab" || event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      onClose();
      return;
    }
    if (onBarKey(event)) return;
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      event.stopPropagation();
      if (!rows.length) return;
      const step = event.key === "ArrowDown" ? 1 : -1;
      setPointed(null);
      setMoved((selected + step + rows.length) % rows.length);
      return;
    }
    if (event.key === "Enter") {
      event.preventDefault();
      event.stopPropagation();
      const row = rows[selected];
      if (row) onPick({ id: row.context.id, title: row.context.title });
      return;
    }
    event.stopPropagation();
  };

  return (
    <div className="mx-3 mb-2 rounded-md border border-border bg-surface shadow-sm" data-destination-picker="">
      <input
        ref={input}
        className="h-8 w-full border-b border-border bg-transparent px-2.5 text-[13px] outline-none"
        placeholder={kPickerPlaceholder}
        aria-label={kPickerPlaceholder}
        value={query}
        onChange={(event) => {
          setQuery(event.target.value);
          setMoved(null);
        }}
        onKeyDown={onKeyDown}
      />
      {rows.length === 0 ? (
        <p className="px-2.5 py-1.5 text-[13px] text-muted-foreground">{kNoMatchingContext}</p>
      ) : (
        <ul role="listbox" aria-label="Contexts" className="py-1" onPointerLeave={() => setPointed(null)}>
          {rows.map((row, index) => (
            <li
              key={row.context.id}
              role="option"
              aria-selected={index === selected}
              className={classNames(
                "flex cursor-default items-center gap-2 px-2.5 py-1 text-[13px]",
                index === selected && "bg-muted",
              )}
              onPointerMove={() => setPointed(index)}
              onMouseDown={(event) => event.preventDefault()}
              onClick={() => onPick({ id: row.context.id, title: row.context.title })}
            >
              <span className="truncate">{row.context.title}</span>
              {row.note && <span className="ml-auto shrink-0 text-[11px] text-muted-foreground">{row.note}</span>}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
