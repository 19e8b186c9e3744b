// Following a running conversion through its progress events: the characters received so far,
// and a reload of the conversion at every event but a text event, which reloads at most once
// per half second, so a fast stream does not ask for the conversion hundreds of times.

export const kEventName = "mor://conversion";
export const kTextReloadMs = 500;

export interface ConversionEvent {
  generation_id: string;
  chunk_id: string | null;
  kind: "started" | "text" | "retrying" | "ended" | "finished" | string;
  chars?: number;
}

export interface FollowDeps {
  listen(event: string, cb: (payload: unknown) => void): () => void;
  reload(): void;
  setChars(chars: number): void;
  now(): number;
}

/** Starts following; gives the function that stops. */
export function followConversion(id: string, deps: FollowDeps): () => void {
  let lastReload = -Infinity;
  const reload = () => {
    lastReload = deps.now();
    deps.reload();
  };
  const stop = deps.listen(kEventName, (payload) => {
    const event = payload as ConversionEvent;
    if (event?.generation_id !== id) return;
    if (event.kind === "text") {
      deps.setChars(event.chars ?? 0);
      if (deps.now() - lastReload > kTextReloadMs) reload();
      return;
    }
    if (event.kind === "started") deps.setChars(0);
    reload();
  });
  // Once listening, one reload catches what was said before.
  reload();
  return stop;
}
