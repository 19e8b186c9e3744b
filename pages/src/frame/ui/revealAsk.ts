// How the capture bar asks the main window to show a thought: the switch mode opens a thought
// it found by switching to its context, and the main window, once it shows that context, brings
// the thought into view. The ask goes through the page storage both windows share; the switch's
// event and the storage's may reach the main window in either order, so it looks on both.
import { browserStorage, type PageStorage } from "../appearance/pageStorage";

export const kRevealAskKey = "mor.reveal-thought";
/** An ask older than this is left over from a switch that never came: it is dropped. */
export const kRevealAskMaxAgeMs = 10_000;

interface RevealAsk {
  contextId: string;
  entryId: string;
  at: number;
}

function readAsk(text: string | null): RevealAsk | null {
  try {
    const value: unknown = JSON.parse(text ?? "null");
    if (typeof value !== "object" || value === null) return null;
    const { contextId, entryId, at } = value as Record<string, unknown>;
    return typeof contextId === "string" && typeof entryId === "string" && typeof at === "number" ? { contextId, entryId, at } : null;
  } catch {
    return null;
  }
}

/** The bar, just before it switches to the thought's context. */
export function askToRevealThought(
  contextId: string,
  entryId: string,
  storage: PageStorage | undefined = browserStorage(),
  now = Date.now(),
): void {
  try {
    storage?.setItem(kRevealAskKey, JSON.stringify({ contextId, entryId, at: now }));
  } catch {
    // Ignored: the switch still happens, only the thought is not brought into view.
  }
}

/**
 * The main window, showing `contextId`: the thought asked for in it, taken so it is shown once;
 * null when none is asked for there. An ask for another context stays for its own switch, unless
 * it is too old.
 */
export function takeRevealAsk(contextId: string, storage: PageStorage | undefined = browserStorage(), now = Date.now()): string | null {
  try {
    const ask = readAsk(storage?.getItem(kRevealAskKey) ?? null);
    const stale = ask !== null && !(now - ask.at >= 0 && now - ask.at <= kRevealAskMaxAgeMs);
    if (ask === null || stale || ask.contextId === contextId) storage?.removeItem(kRevealAskKey);
    return ask !== null && !stale && ask.contextId === contextId ? ask.entryId : null;
  } catch {
    return null;
  }
}
