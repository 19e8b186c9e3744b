// A stand-in for the shell's object in page tests: answers come from a
// handler the test sets, events from `emit`.
import type { CommandArgs, MorBridge, WindowLabel } from "../bridge/bridge";

export interface FakeCall {
  kind: "invoke" | "invokeBytes" | "fetchBytes";
  cmd: string;
  args: CommandArgs | Uint8Array | ArrayBuffer;
}

type Handler = (call: FakeCall) => unknown;

export class FakeBridge {
  readonly calls: FakeCall[] = [];
  private readonly listeners = new Map<string, Set<(payload: unknown) => void>>();
  handler: Handler = () => null;

  /** The frozen object a page sees as `window.__morBridge`. */
  readonly object: MorBridge;

  constructor(label: WindowLabel = "main", tutorial = false) {
    this.object = Object.freeze({
      invoke: (cmd: string, args: CommandArgs) => this.answer({ kind: "invoke", cmd, args }),
      invokeBytes: (cmd: string, bytes: Uint8Array | ArrayBuffer) =>
        this.answer({ kind: "invokeBytes", cmd, args: bytes }),
      fetchBytes: (cmd: string, args: CommandArgs) =>
        this.answer({ kind: "fetchBytes", cmd, args }) as Promise<ArrayBuffer>,
      listen: (event: string, cb: (payload: unknown) => void) => {
        if (!this.listeners.has(event)) this.listeners.set(event, new Set());
        this.listeners.get(event)!.add(cb);
        return () => void this.listeners.get(event)?.delete(cb);
      },
      tutorial,
      window: label,
    });
  }

  listenerCount(event: string): number {
    return this.listeners.get(event)?.size ?? 0;
  }

  emit(event: string, payload: unknown): void {
    for (const cb of [...(this.listeners.get(event) ?? [])]) cb(payload);
  }

  private answer(call: FakeCall): Promise<unknown> {
    this.calls.push(call);
    // The handler throws what the shell would reject with.
    return new Promise((resolve) => resolve(this.handler(call)));
  }
}

/** Resolves once every promise callback queued so far has run. */
export function settle(): Promise<void> {
  return new Promise((resolve) => setImmediate(resolve));
}
