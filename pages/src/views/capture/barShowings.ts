// Each showing of the bar reaches its page as mor://bar-shown. One sent while the page was
// still loading (a shortcut pressed during start-up) is lost, so once it has loaded the page
// asks the program for the showing under way.
import type { BarShownPayload } from "./barStore";

export interface BarShowingDeps {
  /** Calls back at each mor://bar-shown; throws without a shell. */
  listen(cb: (payload: BarShownPayload | null) => void): void;
  /** The showing under way, or null while the bar is hidden. */
  ask(): Promise<unknown>;
  show(payload: BarShownPayload): void;
}

export function followBarShowings({ listen, ask, show }: BarShowingDeps): void {
  let announced = false;
  listen((payload) => {
    announced = true;
    show(payload ?? {});
  });
  ask().then(
    (reply) => {
      // A showing announced since the question is at least as new as the answer.
      if (!announced && reply !== null && typeof reply === "object") show(reply as BarShownPayload);
    },
    () => {},
  );
}
