// The button that opens and closes a panel's filter bar, and clears the filters while it is closed.
import { buttonClass } from "../../frame/controls/Button";
import { icon, XIcon } from "../../frame/shared/icons";
import type { ViewFilter } from "../../frame/stream/viewFilter";

/** How many filters are on: every set key but the level. */
const FunnelIcon = icon("funnel", <path d="M3 5h18l-7 8v6l-4-2v-4z" />);

export function filtersOn(f: ViewFilter): number {
  return Object.keys(f).filter((k) => k !== "levels").length;
}

export function filterToggleTexts(on: number): { name: string; tooltip: string } {
  if (on === 0) return { name: "Filters", tooltip: "Filter the thoughts" };
  return { name: `Filters, ${on} on`, tooltip: `${on} ${on === 1 ? "filter" : "filters"} on` };
}

export interface FilterToggleProps {
  /** The filter in force. */
  filter: ViewFilter;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onClear: () => void;
  /** Whether the word "Filters" fits beside the icon. */
  wide?: boolean;
}

export function FilterToggle({ filter, open, onOpenChange, onClear, wide = true }: FilterToggleProps) {
  const on = filtersOn(filter);
  const texts = filterToggleTexts(on);
  return (
    <span className="inline-flex items-center gap-1">
      <button
        type="button"
        className={buttonClass(open || on > 0 ? "secondary" : "ghost", "sm", "h-6 gap-1 px-2 text-[12px]")}
        aria-label={texts.name}
        aria-expanded={open}
        title={texts.tooltip}
        onClick={() => onOpenChange(!open)}
        data-filter-toggle=""
      >
        <FunnelIcon className="size-3.5" />
        {wide && <span>Filters</span>}
        {on > 0 && <span className="font-mono text-[11px] tabular-nums">{on}</span>}
      </button>
      {on > 0 && !open && (
        <button
          type="button"
          className={buttonClass("ghost", "icon", "h-6 w-6")}
          aria-label="Clear all filters"
          title="Clear all filters"
          onClick={onClear}
        >
          <XIcon className="size-3.5" />
        </button>
      )}
    </span>
  );
}
