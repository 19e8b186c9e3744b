import { describe, expect, it } from "vitest";
import { buildThreadTree } from "../../frame/stream/threadTree";
import type { Entry, LinkView } from "../../frame/stream/types";
import { visibleThoughtIds } from "./visibleThoughts";

const e = (id: string, parent_id: string | null = null, created_at = 1) => ({ id, parent_id, created_at, context_id: "c" }) as Entry;
const answers = (from: string, to: string): LinkView => ({
  link: { id: from, relation: "answers", from_type: "entry", from_id: from, to_type: "entry", to_id: to, note: null },
  from: { label: "" },
  to: { label: "" },
});

describe("the visible thoughts", () => {
  const entries = [e("top", null, 1), e("ans", null, 2), e("kid", "top", 3), e("grand", "kid", 4), e("other", null, 5)];
  const tree = buildThreadTree(entries, [answers("ans", "top")]);
  it.each([
    ["a closed branch: its top and answers only", new Set<string>(), ["top", "ans", "other"]],
    ["an open branch with a closed one inside", new Set(["top"]), ["top", "ans", "kid", "other"]],
    ["every branch open, as under a filter", null, ["top", "ans", "kid", "grand", "other"]],
  ])("%s", (_name, open, ids) => {
    const isOpen = open === null ? () => true : (id: string) => open.has(id);
    expect(visibleThoughtIds(tree.roots, tree, isOpen)).toEqual(ids);
  });
});
