// The notebooks a thought went into, as one small chip.
import type { ThoughtEntry } from "./thoughtTypes";

export function NotebooksChip({ entry }: { entry: ThoughtEntry }) {
  const notebooks = entry.explorations ?? [];
  if (notebooks.length === 0) return null;
  const names = notebooks.map((n) => n.title).join(", ");
  return (
    <span className="mt-1 inline-flex items-center gap-1 rounded-full border border-border px-2 text-[11px] text-muted-foreground" title={names}>
      {notebooks.length === 1 ? notebooks[0].title : `${notebooks.length} notebooks`}
    </span>
  );
}
