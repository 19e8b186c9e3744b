// Shared stand-ins for the stream tests: replies, events and a controllable promise.
import { vi } from "vitest";
import type { ChangeEnd, ChangeEvent, ChangeOp } from "../changes/changeTypes";
import { entry } from "../stream/fixtures";
import type { StreamPageReply } from "../stream/types";
import { createStreamSessions, type SessionDeps } from "./streamSessions";

export const page = (older = false, newer = false, ids: [string, number][] = [["e1", 10], ["e2", 20]]): StreamPageReply => ({
  entries: ids.map(([id, at]) => entry(id, at)),
  links: [],
  older,
  newer,
});

export function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/** Lets queued promise callbacks run; works under fake timers too. */
export async function flush(): Promise<void> {
  for (let i = 0; i < 20; i++) await Promise.resolve();
}

export function event(
  entity: string,
  op: ChangeOp,
  id: string | null,
  context_id: string | null,
  parent_id: string | null = null,
  ends: ChangeEnd[] = [],
): ChangeEvent {
  return { entity, op, id, context_id, parent_id, ends };
}

export function sessionDeps(over: Partial<SessionDeps> = {}) {
  return {
    head: vi.fn(over.head ?? (async (id: string) => ({ id }))),
    page: vi.fn(over.page ?? (async (_q: unknown) => page())),
    threads: vi.fn(async (_ids: string[]) => ({ threads: [], links: [] })),
    since: vi.fn(async (after: number) => ({ seq: after, first_seq: after, events: [], overflow: false })),
    showError: vi.fn((_t: string) => {}),
    clearActiveContext: vi.fn(() => {}),
    childrenOf: () => [],
  };
}

export function liveSetup(over: Partial<SessionDeps> = {}) {
  const deps = sessionDeps(over);
  return { deps, s: createStreamSessions(deps) };
}
