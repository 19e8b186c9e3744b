// The thoughts a stream list shows: "Select all visible" picks exactly these.
import type { ThreadTree } from "../../frame/stream/threadTree";
import type { Entry } from "../../frame/stream/types";

/** Each top thought with its answers and, where its branch is open, what is beneath it. */
export function visibleThoughtIds(
  tops: readonly Entry[],
  tree: Pick<ThreadTree, "childrenOf" | "answersOf">,
  isOpen: (id: string) => boolean,
): string[] {
  const seen = new Set<string>();
  const walk = (e: Entry) => {
    if (seen.has(e.id)) return;
    seen.add(e.id);
    for (const a of tree.answersOf(e.id)) seen.add(a.id);
    if (isOpen(e.id)) for (const c of tree.childrenOf(e.id)) walk(c);
  };
  for (const top of tops) walk(top);
  return [...seen];
}
