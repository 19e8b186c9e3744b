// The saved versions of a context as the edit history shows them.

export interface Revision {
  id: string;
  created_at: number;
  data: Record<string, unknown>;
}

export const contextFieldLabels: Readonly<Record<string, string>> = Object.freeze({
  title: "Title",
  description: "Description",
  finished: "Finished",
  current_state: "State",
  next_action: "Next",
  scratchpad: "Scratchpad",
  outcome: "Outcome",
  parent_id: "Parent",
});

/** The fields a version shows, in this order. */
export const kShownFields = ["title", "next_action", "current_state", "scratchpad", "outcome", "description"] as const;

export const kCreatedChip = "created";

const same = (a: unknown, b: unknown) => JSON.stringify(a ?? null) === JSON.stringify(b ?? null);

/** The keys version `i` (newest first) changed against the one before it; the oldest was "created". */
export function changedFields(versions: readonly Revision[], i: number): string[] {
  const older = versions[i + 1];
  if (!older) return [kCreatedChip];
  const data = versions[i].data ?? {};
  return Object.keys(data).filter((key) => !same(data[key], older.data?.[key]));
}

/** The chip of a changed key: its label, or the key itself. */
export function fieldChip(key: string): string {
  return Object.hasOwn(contextFieldLabels, key) ? contextFieldLabels[key] : key;
}

/** The shown fields of a version that hold text, as label and text. */
export function shownFields(version: Revision): { key: string; label: string; text: string }[] {
  const out: { key: string; label: string; text: string }[] = [];
  for (const key of kShownFields) {
    const value = version.data?.[key];
    if (typeof value === "string" && value !== "") out.push({ key, label: contextFieldLabels[key], text: value });
  }
  return out;
}

export function savedVersions(n: number): string {
  return `${n} saved versions`;
}
