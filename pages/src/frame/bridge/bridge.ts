// The one way out of a page: every command call and every event goes through
// here, over the object the shell defines before any page script runs.

export type WindowLabel = "main" | "capture";

/** The arguments of a command: a JSON object. */
export type CommandArgs = Record<string, unknown>;

/** What a command rejects with: a command error, or a bare text from the shell. */
export type Rejection = { code: string; message: string } | string;

export type Unlisten = () => void;

/** The shell's object, `window.__morBridge`. */
export interface MorBridge {
  invoke(cmd: string, args: CommandArgs): Promise<unknown>;
  invokeBytes(cmd: string, bytes: Uint8Array | ArrayBuffer): Promise<unknown>;
  fetchBytes(cmd: string, args: CommandArgs): Promise<ArrayBuffer>;
  listen(event: string, cb: (payload: unknown) => void): Unlisten;
  readonly tutorial: boolean;
  readonly window: WindowLabel;
}

declare global {
  interface Window {
    readonly __morBridge?: MorBridge;
  }
}

/** The rejection of every call made while the shell's object is missing. */
export const kNoBridge = "the shell bridge is not available";

// Looked up at each call, so the page never holds on to a stale object.
function shellBridge(): MorBridge | undefined {
  return typeof window === "undefined" ? undefined : window.__morBridge;
}

function withBridge<T>(call: (bridge: MorBridge) => Promise<T>): Promise<T> {
  const bridge = shellBridge();
  if (!bridge) return Promise.reject(kNoBridge);
  try {
    return Promise.resolve(call(bridge));
  } catch (thrown) {
    return Promise.reject(thrown);
  }
}

/** Calls a command; resolves with its JSON answer, rejects with its `Rejection` as received. */
export function invoke<T = unknown>(cmd: string, args: CommandArgs = {}): Promise<T> {
  return withBridge((b) => b.invoke(cmd, args) as Promise<T>);
}

/** Calls a command whose whole payload is raw bytes. */
export function invokeBytes<T = unknown>(cmd: string, bytes: Uint8Array | ArrayBuffer): Promise<T> {
  return withBridge((b) => b.invokeBytes(cmd, bytes) as Promise<T>);
}

/** Calls a command whose answer is raw bytes. */
export function fetchBytes(cmd: string, args: CommandArgs = {}): Promise<ArrayBuffer> {
  return withBridge((b) => b.fetchBytes(cmd, args));
}

/** Watches an event; the returned function stops watching and may be called more than once. */
export function listen<P = unknown>(event: string, cb: (payload: P) => void): Unlisten {
  const bridge = shellBridge();
  if (!bridge) throw new Error(kNoBridge);
  let stop: Unlisten | undefined = bridge.listen(event, cb as (payload: unknown) => void);
  return () => {
    const once = stop;
    stop = undefined;
    once?.();
  };
}

/** The label of the window this page is in. */
export function windowLabel(): WindowLabel {
  const bridge = shellBridge();
  if (!bridge) throw new Error(kNoBridge);
  return bridge.window;
}

/** Whether the program runs in tutorial mode (false without a shell). */
export function isTutorial(): boolean {
  return shellBridge()?.tutorial ?? false;
}

/** Whether a rejection is a bare text, which the shell sends before a command runs. */
export function isBareRejection(rejection: unknown): rejection is string {
  return typeof rejection === "string";
}
