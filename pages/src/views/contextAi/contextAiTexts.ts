// What the context's AI dialog says, from the switch and the registered AI apps: which of
// them can read the context, how many the user left it out for, and what the switch does not
// allow.

export interface ClientContext {
  context_id: string;
  excluded: boolean;
}

export interface AiClientView {
  name: string;
  revoked_at: number | null;
  contexts?: ClientContext[];
}

export interface ClientReaders {
  /** Registered clients, in the list's order. */
  kept: AiClientView[];
  /** The kept clients the user did not leave this context out for. */
  readers: AiClientView[];
  leftOut: number;
}

export function clientReaders(clients: readonly AiClientView[], contextId: string): ClientReaders {
  const kept = clients.filter((c) => c.revoked_at === null);
  const readers = kept.filter((c) => !(c.contexts ?? []).some((x) => x.context_id === contextId && x.excluded));
  return { kept, readers, leftOut: kept.length - readers.length };
}

const kSettingsHint = "Change that per app in Settings → AI clients.";

/** The first paragraph while AI is on. */
export function onReadersText({ readers, leftOut }: ClientReaders): string {
  if (readers.length === 0) {
    const why = leftOut > 0 ? " (you left it out for each of them)." : " (none is registered yet).";
    return `No AI app you registered can read it${why} ${kSettingsHint}`;
  }
  const names = readers.map((c) => c.name).join(", ");
  const others = leftOut > 0 ? `; you left it out for ${leftOut} other app${leftOut === 1 ? "" : "s"}` : "";
  return `${names} can read it through MCP${others}. ${kSettingsHint}`;
}

export const kOffWithdrawsText =
  "Turning AI off stops every app reading it at once, and withdraws any AI provider you allowed to receive it. " +
  "What you left out for each app is remembered.";

/** The first paragraph while AI is off. */
export function offReadersText({ kept, leftOut }: ClientReaders): string {
  if (kept.length === 0)
    return "No AI app is registered yet; any you add later (Settings → AI clients) will be able to read this context, unless you leave it out for it.";
  const names = kept.map((c) => c.name).join(", ");
  const except = leftOut > 0 ? ` (except where you left it out: ${leftOut})` : "";
  return `${names} will be able to read this context through MCP${except}, unless you leave it out for an app in Settings → AI clients.`;
}

export function contextAiTitle(enabled: boolean): string {
  return enabled ? "AI is on for this context" : "Turn AI on for this context?";
}

export function contextAiMenuLabel(enabled: boolean): string {
  return enabled ? "AI is on for this context…" : "Turn AI on for this context…";
}
