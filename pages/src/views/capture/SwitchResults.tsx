// Switch mode's rows: contexts, notes of other contexts, and a new context.
import { HitText } from "../../frame/shared/HitText";
import { FileTextIcon } from "../../frame/shared/icons";
import { relativeTime } from "../../frame/shared/format";
import { classNames } from "../../frame/shared/classNames";
import { PlusIcon } from "../../frame/shared/lineIcons";
import type { SwitchRow } from "./barModel";

export const kNoMatch = "No match.";
export const kNoContextsYet = "No other contexts yet. Type a name to create one.";

export interface SwitchResultsProps {
  rows: readonly SwitchRow[];
  selected: number;
  activeId: string | null;
  typed: boolean;
  onSelect(index: number): void;
  onChoose(index: number): void;
}

function rowKey(row: SwitchRow, index: number): string {
  if (row.kind === "context") return `c:${row.context.id}`;
  if (row.kind === "note") return `n:${index}:${row.contextId}`;
  return "new";
}

export function SwitchResults({ rows, selected, activeId, typed, onSelect, onChoose }: SwitchResultsProps) {
  if (rows.length === 0)
    return (
      <p className="px-3 py-2 text-[13px] text-muted-foreground" data-switch-empty="">
        {typed ? kNoMatch : kNoContextsYet}
      </p>
    );
  return (
    <ul role="listbox" aria-label="Switch to" className="max-h-[22rem] overflow-y-auto px-1.5 pb-1" data-switch-rows="">
      {rows.map((row, index) => (
        <li
          key={rowKey(row, index)}
          role="option"
          aria-selected={index === selected}
          data-row-kind={row.kind}
          className={classNames(
            "flex cursor-default items-center gap-2 rounded-md px-2 py-1.5 text-[13px]",
            index === selected && "bg-muted",
          )}
          onPointerMove={() => index !== selected && onSelect(index)}
          onMouseDown={(event) => event.preventDefault()}
          onClick={() => onChoose(index)}
        >
          {row.kind === "context" && (
            <>
              <span className="truncate font-medium">{row.context.title}</span>
              {row.context.id === activeId && <span className="text-[11px] text-accent">current</span>}
              {row.context.last_checkpoint_note && (
                <span className="truncate text-muted-foreground">“{row.context.last_checkpoint_note}”</span>
              )}
              <span className="ml-auto shrink-0 text-[11px] text-muted-foreground">
                {typeof row.context.last_active_at === "number" ? relativeTime(row.context.last_active_at) : ""}
              </span>
            </>
          )}
          {row.kind === "note" && (
            <>
              <FileTextIcon size={14} className="shrink-0 text-muted-foreground" />
              <span className="truncate">
                <HitText text={row.snippet} />
              </span>
              <span className="ml-auto shrink-0 text-[11px] text-muted-foreground">in {row.contextTitle}</span>
            </>
          )}
          {row.kind === "new" && (
            <>
              <PlusIcon size={14} className="shrink-0 text-accent" />
              <span className="truncate">New context “{row.title}”</span>
            </>
          )}
        </li>
      ))}
    </ul>
  );
}
