// The section's words: a name's check, a client's summary line, the state of
// each context for it and the lines of its access log.
import type { AccessLogEntry, AiClient, ClientContext } from "./aiClientTypes";

export const kLongestClientName = 80;

export type ClientContextState = "available" | "excluded" | "ai_off";

export function clientContextState(c: ClientContext): ClientContextState {
  if (!c.ai_enabled) return "ai_off";
  return c.excluded ? "excluded" : "available";
}

export const accessLabels: Readonly<Record<string, string>> = {
  list_contexts: "listed the contexts shared with it",
  read_context: "read a context",
  search: "searched",
  list_notebooks: "listed notebooks",
  read_notebook: "read a notebook",
  propose_notes: "proposed notes (waiting in Knowledge → Notebooks)",
  proposal_status: "checked on a proposal",
};

/** A refusal of the typed name, or nothing when it may be sent (trimmed). */
export function checkClientName(text: string): string | null {
  const trimmed = text.trim();
  if (trimmed === "") return "Give the client a name, for example “My AI app on this PC”.";
  if ([...trimmed].length > kLongestClientName) return "At most 80 characters.";
  return null;
}

export function clientSummary(client: AiClient): string {
  let available = 0;
  let excluded = 0;
  let aiOff = 0;
  for (const c of client.contexts) {
    const state = clientContextState(c);
    if (state === "available") available += 1;
    else if (state === "excluded") excluded += 1;
    else aiOff += 1;
  }
  if (available === 0 && excluded === 0)
    return "Nothing to read yet: it reads every context you turn AI on for (from the context’s ⋯ menu).";
  const parts = [`${available} ${available === 1 ? "context" : "contexts"} readable`];
  if (excluded !== 0) parts.push(`${excluded} left out`);
  if (aiOff !== 0) parts.push(`${aiOff} with AI off`);
  return `${parts.join(", ")}.`;
}

const kNamedSubjects = 3;

/** One log line: what the app did, and the titles of the contexts it concerned that are still known. */
export function describeAccess(entry: AccessLogEntry, titleOf: (id: string) => string | undefined): string {
  const words = Object.hasOwn(accessLabels, entry.tool) ? accessLabels[entry.tool] : `asked for “${entry.tool}”`;
  const names = entry.subjects.map(titleOf).filter((t): t is string => t !== undefined);
  let subjects = "";
  if (names.length > 0) {
    subjects = `: ${names.slice(0, kNamedSubjects).join(", ")}`;
    if (names.length > kNamedSubjects) subjects += ` and ${names.length - kNamedSubjects} more`;
  }
  return `${entry.outcome === "refused" ? "Refused: " : ""}${words}${subjects}`;
}
