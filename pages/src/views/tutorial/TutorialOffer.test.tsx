// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { createEnvironmentStore, type AppEnvironment } from "../../frame/app/environmentStore";
import { FakeStorage } from "../../frame/appearance/fakes";
import { kTutorialOfferKey } from "../settings";
import { TutorialOffer } from "./TutorialOffer";

afterEach(cleanup);

async function mount(env: AppEnvironment | null, storage = new FakeStorage()) {
  const environment = createEnvironmentStore({
    getEnvironment: () => (env ? Promise.resolve(env) : new Promise(() => {})),
    getSettings: async () => ({}),
  });
  const calls: unknown[] = [];
  const commands = {
    enterTutorial: async (restart?: boolean | null) => void calls.push(["enter", restart, storage.map.get(kTutorialOfferKey)]),
    exitTutorial: async () => {},
    resetTutorial: async () => {},
  };
  await act(async () => {
    render(<TutorialOffer environment={environment} commands={commands} storage={() => storage} />);
  });
  return { calls, storage };
}

const own = { tutorial: false, tutorial_supported: true, fresh: true };

describe("TutorialOffer", () => {
  it.each([
    ["a fresh own vault", own, {}, true],
    ["an environment not yet known", null, {}, false],
    ["the tutorial itself", { ...own, tutorial: true }, {}, false],
    ["a system without the tutorial", { ...own, tutorial_supported: false }, {}, false],
    ["a vault that is not fresh", { ...own, fresh: false }, {}, false],
    ["an offer skipped before", own, { [kTutorialOfferKey]: "skipped" }, false],
    ["any stored answer", own, { [kTutorialOfferKey]: "" }, false],
  ])("%s", async (_, env, stored, shown) => {
    await mount(env, new FakeStorage(stored));
    expect(screen.queryByRole("region", { name: "Tutorial" }) !== null).toBe(shown);
  });

  it("is not shown when the storage cannot be read", async () => {
    const storage = new FakeStorage();
    storage.failReads = true;
    await mount(own, storage);
    expect(screen.queryByText("New here? Take the tutorial")).toBeNull();
  });

  it("stores started before the tutorial is entered, and hides itself", async () => {
    const { calls } = await mount(own);
    fireEvent.click(screen.getByRole("button", { name: "Start tutorial" }));
    expect(calls).toEqual([["enter", false, "started"]]);
    expect(screen.queryByText("New here? Take the tutorial")).toBeNull();
  });

  it("stores skipped on Skip", async () => {
    const { storage, calls } = await mount(own);
    fireEvent.click(screen.getByRole("button", { name: "Skip" }));
    expect(storage.map.get(kTutorialOfferKey)).toBe("skipped");
    expect(screen.queryByText("New here? Take the tutorial")).toBeNull();
    expect(calls).toEqual([]);
  });
});
