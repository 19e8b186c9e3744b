// Notices notebooks entering Knowledge: the ids in Knowledge are listed at start (no event)
// and again after each batch that touches a notebook. One listing runs at a time; a batch
// that arrives meanwhile asks for one more after it. A failed listing gives nothing and the
// next notebook change tries again.
import type { ChangeEvent } from "../../frame/changes/changeTypes";

export interface ListedNotebook {
  id: string;
  in_knowledge: boolean;
}

export interface KnowledgeWatch {
  changes(events: readonly ChangeEvent[]): void;
  stop(): void;
  /** Settles once no listing runs and none is asked for. */
  idle(): Promise<void>;
}

export const touchesNotebook = (events: readonly ChangeEvent[]) =>
  events.some((event) => event.entity.startsWith("exploration"));

export function watchKnowledge(list: () => Promise<unknown>, added: () => void): KnowledgeWatch {
  let known: Set<string> | null = null;
  let running: Promise<void> | null = null;
  let again = false;
  let stopped = false;

  const listOnce = async () => {
    let items: ListedNotebook[];
    try {
      items = (await list()) as ListedNotebook[];
    } catch {
      return;
    }
    if (stopped || !Array.isArray(items)) return;
    const now = new Set(items.filter((n) => n.in_knowledge).map((n) => n.id));
    const grew = known !== null && [...now].some((id) => !known!.has(id));
    known = now;
    if (grew) added();
  };

  const run = () => {
    if (running) {
      again = true;
      return;
    }
    running = (async () => {
      do {
        again = false;
        await listOnce();
      } while (again && !stopped);
      running = null;
    })();
  };

  run();
  return {
    changes(events) {
      if (!stopped && touchesNotebook(events)) run();
    },
    stop() {
      stopped = true;
    },
    async idle() {
      while (running) await running;
    },
  };
}
