import { describe, expect, it } from "vitest";
import { reportFirstView } from "./firstView";

function frames() {
  const queued: (() => void)[] = [];
  return {
    request: (run: () => void) => void queued.push(run),
    /** Runs the callbacks of the next animation frame. */
    next() {
      for (const run of queued.splice(0)) run();
    },
  };
}

describe("reportFirstView", () => {
  it("tells the shell in the second frame, when the frame that drew the view has been made", () => {
    const said: string[] = [];
    const clock = frames();
    reportFirstView({ firstViewDrawn: async () => void said.push("drawn") }, clock.request);
    expect(said).toEqual([]);
    clock.next();
    expect(said).toEqual([]);
    clock.next();
    expect(said).toEqual(["drawn"]);
    clock.next();
    expect(said).toEqual(["drawn"]);
  });

  it("catches a refusal and does nothing without a shell", async () => {
    const clock = frames();
    let asked = 0;
    reportFirstView(
      {
        firstViewDrawn: () => {
          asked += 1;
          return Promise.reject("only the main window may do firstViewDrawn");
        },
      },
      clock.request,
    );
    clock.next();
    clock.next();
    await Promise.resolve();
    expect(asked).toBe(1);
    reportFirstView(null, clock.request);
    clock.next();
    clock.next();
    expect(asked).toBe(1);
  });
});
