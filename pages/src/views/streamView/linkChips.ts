// The words of a link chip: the relation seen from this thought, then the other end.
import { relationLabels, type Relation } from "../../frame/shared/vocabulary";
import type { LinkView } from "../../frame/stream/types";

export const kChipLabelMax = 44;

export interface LinkChip {
  id: string;
  relation: string;
  label: string;
  other: { type: string; id: string; label: string };
}

function cut(text: string, max: number): string {
  return text.length > max ? text.slice(0, max) + "…" : text;
}

/** The chips of a thought's links, "answers" links left out (answers are drawn under their question). */
export function linkChips(entryId: string, links: readonly LinkView[]): LinkChip[] {
  const chips: LinkChip[] = [];
  for (const lv of links) {
    const l = lv.link;
    if (l.relation === "answers") continue;
    const outgoing = l.from_type === "entry" && l.from_id === entryId;
    const other = outgoing
      ? { type: l.to_type, id: l.to_id, label: lv.to.label }
      : { type: l.from_type, id: l.from_id, label: lv.from.label };
    const words = relationLabels[l.relation as Relation];
    const relation =
      l.relation === "derived_from" && other.type === "capture"
        ? "Captured"
        : words
          ? outgoing
            ? words.out
            : words.in
          : l.relation;
    chips.push({ id: l.id, relation, label: cut(other.label, kChipLabelMax), other });
  }
  return chips;
}
