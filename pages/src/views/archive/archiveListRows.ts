// The Archive's contexts as flat rows for a windowed list: each open folder is followed by its
// subfolders and contexts, one level deeper, so only the rows in view need drawing.
import type { ContextSummary } from "../../frame/store/dataStore";
import type { ArchiveNode } from "./archiveModel";

export type ArchiveContextListRow =
  | { kind: "folder"; key: string; node: ArchiveNode; depth: number }
  | { kind: "context"; key: string; context: ContextSummary; place: string; snippet?: string; depth: number };

export interface LooseContext {
  context: ContextSummary;
  place: string;
  snippet?: string;
}

/** The folders (their open branches unfolded) then the loose contexts, in the order drawn. */
export function archiveContextRows(
  roots: readonly ArchiveNode[],
  loose: readonly LooseContext[],
  open: Readonly<Record<string, true>>,
): ArchiveContextListRow[] {
  const rows: ArchiveContextListRow[] = [];
  const unfold = (node: ArchiveNode, depth: number) => {
    rows.push({ kind: "folder", key: `f:${node.folder.id}`, node, depth });
    if (open[node.folder.id] !== true) return;
    for (const child of node.children) unfold(child, depth + 1);
    for (const context of node.contexts) rows.push({ kind: "context", key: `c:${context.id}`, context, place: "", depth: depth + 1 });
  };
  for (const node of roots) unfold(node, 0);
  for (const { context, place, snippet } of loose) rows.push({ kind: "context", key: `c:${context.id}`, context, place, snippet, depth: 0 });
  return rows;
}
