// Puts change batches in order, repairs gaps with `changes_since`, and hands
// the gathered events on 40 ms after the last one arrived.
import type { ChangeBatch, ChangeEvent } from "./changeTypes";
import { windowClearTimer, windowSetTimer, withTimeout, type ClearTimer, type SetTimer, type TimerHandle } from "./withTimeout";

export interface ChangeFeedDeps {
  fetchSince: (seq: number) => Promise<ChangeBatch>;
  handle: (events: ChangeEvent[], overflow: boolean) => Promise<void>;
  fetchTimeoutMs?: number;
  waitMs?: number;
  setTimer?: SetTimer;
  clearTimer?: ClearTimer;
}

export const kFetchTimeoutMs = 8000;
export const kGatherMs = 40;

export class ChangeFeed {
  readonly deps: ChangeFeedDeps;
  lastSeq = 0;
  handledSeq = 0;
  ready = false;
  early: ChangeBatch[] = [];
  batch: ChangeEvent[] = [];
  batchOverflow = false;
  batchSeq = 0;
  timer: TimerHandle | undefined = undefined;
  running: Promise<void> | null = null;
  catching: Promise<void> | null = null;
  again = false;

  constructor(deps: ChangeFeedDeps) {
    this.deps = deps;
  }

  /** Ready at `seq`; what came early is pushed again, so what `seq` covers drops out. */
  start(seq: number): void {
    this.lastSeq = seq;
    this.handledSeq = seq;
    this.ready = true;
    const early = this.early;
    this.early = [];
    for (const batch of early) this.push(batch);
  }

  push(batch: ChangeBatch): void {
    if (!this.ready) {
      this.early.push(batch);
      return;
    }
    if (batch.seq <= this.lastSeq) return;
    if (batch.first_seq > this.lastSeq + 1) {
      // The catch-up fetches this batch's events again.
      void this.catchUp();
      return;
    }
    this.lastSeq = batch.seq;
    this.add(batch.events, false, batch.seq);
  }

  catchUp(): Promise<void> {
    if (!this.ready) return Promise.resolve();
    if (this.catching) {
      this.again = true;
      return this.catching;
    }
    this.catching = (async () => {
      try {
        do {
          this.again = false;
          await this.catchUpOnce();
        } while (this.again);
      } finally {
        this.catching = null;
      }
    })();
    return this.catching;
  }

  async catchUpOnce(): Promise<void> {
    let answer: ChangeBatch;
    try {
      answer = await withTimeout(
        this.deps.fetchSince(this.lastSeq),
        this.deps.fetchTimeoutMs ?? kFetchTimeoutMs,
        this.deps.setTimer,
        this.deps.clearTimer,
      );
    } catch {
      // Lost for sure: reload everything.
      this.add([], true, this.lastSeq);
      return;
    }
    // A live batch may have come in meanwhile.
    if (answer.seq > this.lastSeq || answer.overflow) {
      this.lastSeq = Math.max(this.lastSeq, answer.seq);
      this.add(answer.events, answer.overflow, answer.seq);
    }
  }

  add(events: ChangeEvent[], overflow: boolean, seq: number): void {
    this.batch.push(...events);
    if (overflow) this.batchOverflow = true;
    this.batchSeq = Math.max(this.batchSeq, seq);
    const setTimer = this.deps.setTimer ?? windowSetTimer;
    const clearTimer = this.deps.clearTimer ?? windowClearTimer;
    if (this.timer !== undefined) clearTimer(this.timer);
    this.timer = setTimer(() => {
      this.timer = undefined;
      void this.flush();
    }, this.deps.waitMs ?? kGatherMs);
  }

  flush(): Promise<void> {
    if (this.running) return this.running;
    this.running = (async () => {
      try {
        await Promise.resolve();
        while (this.batch.length > 0 || this.batchOverflow) {
          const events = this.batch;
          const overflow = this.batchOverflow;
          const seq = this.batchSeq;
          this.batch = [];
          this.batchOverflow = false;
          await this.deps.handle(events, overflow);
          this.handledSeq = Math.max(this.handledSeq, seq);
        }
      } finally {
        this.running = null;
      }
    })();
    return this.running;
  }
}
