// The Knowledge home's list of conversions: what each row says, and what opening it does.
import type { DialogRequest } from "../../frame/dialogs/dialogRequest";

/** One row of `ai_conversion_list`. */
export interface ConversionListItem {
  id: string;
  context_id: string;
  context_title: string;
  title: string;
  status: string;
  exploration_id: string | null;
  updated_at: number;
  updates: boolean;
  /** The AI app's name when one proposed it. */
  proposed_by: string | null;
}

export function conversionRowTitle(item: ConversionListItem): string {
  return item.title !== "" ? item.title : item.context_title;
}

export function conversionRowLine(item: ConversionListItem): string {
  if (item.proposed_by !== null) return `proposed by ${item.proposed_by}`;
  return item.updates ? `update, from ${item.context_title}` : `from ${item.context_title}`;
}

export type ConversionOpening =
  | { kind: "proposal"; id: string; origin_context_id: string }
  | { kind: "dialog"; request: DialogRequest };

/** A proposal opens in its panel; any other conversion in the conversion dialog. */
export function conversionOpening(item: ConversionListItem): ConversionOpening {
  if (item.proposed_by !== null) return { kind: "proposal", id: item.id, origin_context_id: item.context_id };
  return {
    kind: "dialog",
    request: {
      type: "convert",
      contextId: item.context_id,
      conversionId: item.id,
      notebookId: item.updates ? item.exploration_id : null,
    },
  };
}
