import { describe, expect, it } from "vitest";
import { FakeStorage } from "../appearance/fakes";
import { askToRevealThought, kRevealAskKey, kRevealAskMaxAgeMs, takeRevealAsk } from "./revealAsk";

describe("the ask to show a thought", () => {
  it("is taken once by the window that shows its context", () => {
    const storage = new FakeStorage({});
    askToRevealThought("c9", "e7", storage, 1000);
    expect(takeRevealAsk("c9", storage, 1500)).toBe("e7");
    expect(takeRevealAsk("c9", storage, 1600)).toBeNull();
    expect(storage.getItem(kRevealAskKey)).toBeNull();
  });

  it("stays for its own context while another is shown", () => {
    const storage = new FakeStorage({});
    askToRevealThought("c9", "e7", storage, 1000);
    expect(takeRevealAsk("c1", storage, 1200)).toBeNull();
    expect(takeRevealAsk("c9", storage, 1300)).toBe("e7");
  });

  it.each([
    ["too old", 1000 + kRevealAskMaxAgeMs + 1],
    ["from a later clock", 999],
  ])("is dropped when %s", (_case, now) => {
    const storage = new FakeStorage({});
    askToRevealThought("c9", "e7", storage, 1000);
    expect(takeRevealAsk("c1", storage, now)).toBeNull();
    expect(storage.getItem(kRevealAskKey)).toBeNull();
  });

  it.each([["not json"], ['{"contextId":"c9"}'], ['["c9","e7"]'], ['{"contextId":"c9","entryId":7,"at":1}']])(
    "reads %s as no ask, and clears it",
    (stored) => {
      const storage = new FakeStorage({ [kRevealAskKey]: stored });
      expect(takeRevealAsk("c9", storage, 1000)).toBeNull();
      expect(storage.getItem(kRevealAskKey)).toBeNull();
    },
  );
});
