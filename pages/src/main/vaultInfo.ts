// The vault facts the main page shows, kept current: asked for at start
// (again every 200 ms while the shell says its state is not ready) and asked
// for again on every change event.
import { invoke, isBareRejection, kNoBridge, listen, type Rejection, type Unlisten } from "../bridge/bridge";

export interface VaultInfo {
  vault_id: string;
  device_id: string;
  path: string;
  schema_version: number;
  contexts: number;
  captures: number;
  entries: number;
  checkpoints: number;
  revisions: number;
}

export const kRetryMs = 200;

export type Wait = (ms: number) => Promise<void>;

export const waitMs: Wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * Runs `call` until it answers or rejects with something other than a bare
 * text (the shell's "not ready yet"), waiting `kRetryMs` between tries.
 * Stops quietly (resolves undefined) once `cancelled` says so.
 */
export async function untilReady<T>(
  call: () => Promise<T>,
  cancelled: () => boolean,
  wait: Wait = waitMs,
): Promise<T | undefined> {
  for (;;) {
    try {
      return await call();
    } catch (rejection) {
      if (!isBareRejection(rejection) || cancelled()) throw rejection;
    }
    await wait(kRetryMs);
    if (cancelled()) return undefined;
  }
}

export type VaultView =
  | { state: "loading" }
  | { state: "ready"; info: VaultInfo }
  | { state: "failed"; rejection: Rejection };

/** Text for a rejection, whichever form it came in. */
export function rejectionText(rejection: unknown): string {
  if (isBareRejection(rejection)) return rejection;
  if (rejection && typeof rejection === "object" && "message" in rejection) return String(rejection.message);
  return "Something went wrong";
}

/**
 * Watches the vault: `show` gets every new view. Only the newest request's
 * answer is shown, so a slow early answer never replaces a later one.
 * Returns the function that stops watching.
 */
export function watchVault(show: (view: VaultView) => void, wait: Wait = waitMs): Unlisten {
  let stopped = false;
  let latest = 0;
  const cancelled = () => stopped;

  const refresh = () => {
    const request = ++latest;
    const current = () => !stopped && request === latest;
    untilReady(() => invoke<VaultInfo>("vault_info"), () => !current(), wait).then(
      (info) => {
        if (info && current()) show({ state: "ready", info });
      },
      (rejection: Rejection) => {
        if (current()) show({ state: "failed", rejection });
      },
    );
  };

  let unlisten: Unlisten;
  try {
    unlisten = listen("mor://changed", refresh);
  } catch {
    // Outside the shell (a plain browser) there is nothing to ask.
    show({ state: "failed", rejection: kNoBridge });
    return () => {};
  }
  refresh();
  return () => {
    if (cancelled()) return;
    stopped = true;
    unlisten();
  };
}
