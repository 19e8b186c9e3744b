// Everything on the page that holds unsaved edits registers a flusher here; `flushAll` saves them all now.
import { CommandClient } from "../commands/commandClient";

/** Resolves to null when all it holds is saved, else to a text saying what was not. */
export type Flusher = () => Promise<string | null | void>;

export interface FlushResult {
  failed: number;
  message: string | null;
}

export const kFlushDidNotFinish = "saving did not finish";

const flushers = new Set<Flusher>();

/** Adds the flusher (once, however often it is registered); gives the function that removes it. */
export function registerFlusher(flusher: Flusher): () => void {
  flushers.add(flusher);
  return () => void flushers.delete(flusher);
}

function rejectionText(reason: unknown): string {
  if (reason instanceof Error) return reason.message;
  if (typeof reason === "object" && reason !== null && typeof (reason as { message?: unknown }).message === "string")
    return (reason as { message: string }).message;
  return String(reason);
}

/** Runs every flusher at once and waits for all of them; never fails. */
export async function flushAll(): Promise<FlushResult> {
  const outcomes = await Promise.allSettled(
    [...flushers].map((flusher) => {
      try {
        return Promise.resolve(flusher());
      } catch (thrown) {
        return Promise.reject(thrown);
      }
    }),
  );
  let failed = 0;
  let message: string | null = null;
  for (const outcome of outcomes) {
    const text =
      outcome.status === "rejected" ? rejectionText(outcome.reason) : outcome.value == null ? null : String(outcome.value);
    if (text === null) continue;
    failed += 1;
    if (message === null) message = text;
  }
  return { failed, message };
}

/** The answer to the quit sequence's `mor://flush`: flush, then report through `app_flush_done`. */
export async function answerFlushRequest(id: number): Promise<void> {
  try {
    const { failed, message } = await flushAll();
    await CommandClient.ui.flushDone(id, failed, message);
  } catch {
    try {
      await CommandClient.ui.flushDone(id, 1, kFlushDidNotFinish);
    } catch {
      // The quit sequence stops waiting on its own.
    }
  }
}
