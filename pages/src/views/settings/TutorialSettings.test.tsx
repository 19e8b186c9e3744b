// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createEnvironmentStore } from "../../frame/app/environmentStore";
import { FakeStorage } from "../../frame/appearance/fakes";
import { settle } from "../../frame/testing/fakeBridge";
import type { Toaster } from "../../frame/ui/toast";
import { createTutorialActions, kTutorialOfferKey } from "./tutorialActions";
import { TutorialSettings } from "./TutorialSettings";

afterEach(cleanup);

function setUp(env: { tutorial: boolean; tutorial_supported: boolean } | "never", refusal?: string) {
  const calls: [string, unknown][] = [];
  const errors: string[] = [];
  const storage = new FakeStorage();
  const toaster: Toaster = { info: () => {}, error: (t) => void errors.push(t) };
  const step = (name: string, arg?: unknown) => {
    calls.push([name, arg]);
    return refusal ? Promise.reject(new Error(refusal)) : Promise.resolve(null);
  };
  const client = {
    environment: {
      get: () => Promise.resolve(null),
      enterTutorial: (restart?: boolean | null) => step("tutorial_enter", restart),
      exitTutorial: () => step("tutorial_exit"),
      resetTutorial: () => step("tutorial_reset"),
    },
  };
  const environment = createEnvironmentStore({
    getEnvironment: () => (env === "never" ? new Promise(() => {}) : Promise.resolve({ ...env, fresh: false })),
    getSettings: () => Promise.resolve({}),
  });
  const actions = createTutorialActions(client, toaster, () => storage);
  const close = vi.fn();
  render(<TutorialSettings close={close} environment={environment} actions={actions} />);
  return { calls, errors, storage, close };
}

const click = (name: string) => fireEvent.click(screen.getByRole("button", { name }));

describe("the tutorial section", () => {
  it("shows nothing until the environment is known", async () => {
    setUp("never");
    await act(settle);
    expect(screen.queryByText("Tutorial")).toBeNull();
  });

  it("opens the tutorial from the user's own workspace and remembers the offer was taken", async () => {
    const { calls, storage } = setUp({ tutorial: false, tutorial_supported: true });
    await act(settle);
    click("Open the tutorial");
    await act(settle);
    expect(calls).toEqual([["tutorial_enter", false]]);
    expect(storage.map.get(kTutorialOfferKey)).toBe("started");
  });

  it("asks before starting from the beginning", async () => {
    const { calls } = setUp({ tutorial: false, tutorial_supported: true });
    await act(settle);
    click("Start it from the beginning");
    click("Keep it");
    expect(calls).toEqual([]);
    click("Start it from the beginning");
    click("Start over");
    await act(settle);
    expect(calls).toEqual([["tutorial_enter", true]]);
  });

  it("inside the tutorial, starts over with a reset and goes back with an exit", async () => {
    const { calls } = setUp({ tutorial: true, tutorial_supported: true });
    await act(settle);
    expect(screen.queryByRole("button", { name: "Open the tutorial" })).toBeNull();
    click("Start over with fresh example data");
    click("Start over");
    click("Back to my workspace");
    await act(settle);
    expect(calls).toEqual([["tutorial_reset", undefined], ["tutorial_exit", undefined]]);
  });

  it("shows a refusal as an error toast", async () => {
    const { errors } = setUp({ tutorial: false, tutorial_supported: true }, "The tutorial is already open.");
    await act(settle);
    click("Open the tutorial");
    await act(settle);
    expect(errors).toEqual(["The tutorial is already open."]);
  });

  it("says so where the tutorial is not supported", async () => {
    setUp({ tutorial: false, tutorial_supported: false });
    await act(settle);
    expect(screen.getByText("The tutorial is not available on this system.")).toBeTruthy();
    expect(screen.queryByRole("button")).toBeNull();
  });
});
