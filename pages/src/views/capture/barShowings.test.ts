import { describe, expect, it } from "vitest";
import type { BarShownPayload } from "./barStore";
import { followBarShowings } from "./barShowings";

const kiln = { mode: "switch", active_context_id: "c1", active_context_title: "Kiln repairs" };
const glaze = { mode: "capture", active_context_id: "c2", active_context_title: "Glaze tests" };

/** Follows the showings with a question answered by `answer` once `events` (sent before it) have come. */
async function follow(answer: unknown, events: BarShownPayload[] = [], fails = false) {
  const shown: BarShownPayload[] = [];
  let deliver: (payload: BarShownPayload | null) => void = () => {};
  let reply: (value: unknown) => void = () => {};
  let refuse: (error: unknown) => void = () => {};
  followBarShowings({
    listen: (cb) => {
      deliver = cb;
    },
    ask: () =>
      new Promise((ok, no) => {
        reply = ok;
        refuse = no;
      }),
    show: (payload) => shown.push(payload),
  });
  for (const event of events) deliver(event);
  if (fails) refuse({ code: "shell", message: "not ready" });
  else reply(answer);
  await Promise.resolve();
  await Promise.resolve();
  return { shown, deliver };
}

describe("followBarShowings", () => {
  it.each([
    ["a showing announced before the page loaded comes up from the answer", kiln, [], [kiln]],
    ["a hidden bar shows nothing", null, [], []],
    ["an event since the question is newer than the answer", kiln, [glaze], [glaze]],
    ["an answer that is no showing is ignored", "capture", [], []],
  ])("%s", async (_, answer, events, expected) => {
    const { shown } = await follow(answer, events as BarShownPayload[]);
    expect(shown).toEqual(expected);
  });

  it("keeps following the events after an answer or a refusal", async () => {
    for (const fails of [false, true]) {
      const { shown, deliver } = await follow(kiln, [], fails);
      deliver(glaze);
      deliver(null);
      expect(shown).toEqual([...(fails ? [] : [kiln]), glaze, {}]);
    }
  });
});
