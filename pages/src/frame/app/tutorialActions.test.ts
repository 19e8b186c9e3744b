import { describe, expect, it, vi } from "vitest";
import { runTutorialAction, type TutorialAction, type TutorialCommands } from "./tutorialActions";

function setup(fail?: string) {
  const answer = () => (fail ? Promise.reject(new Error(fail)) : Promise.resolve(null));
  const commands = {
    enterTutorial: vi.fn(answer),
    exitTutorial: vi.fn(answer),
    resetTutorial: vi.fn(answer),
  } satisfies TutorialCommands;
  const errors: string[] = [];
  const toaster = { info: vi.fn(), error: (text: string) => void errors.push(text) };
  return { commands, errors, toaster };
}

describe("runTutorialAction", () => {
  it.each<[TutorialAction, keyof TutorialCommands, unknown[]]>([
    [{ kind: "enter" }, "enterTutorial", [false]],
    [{ kind: "enter", restart: true }, "enterTutorial", [true]],
    [{ kind: "exit" }, "exitTutorial", []],
    [{ kind: "reset" }, "resetTutorial", []],
  ])("%o calls %s", async (action, method, args) => {
    const { commands, errors, toaster } = setup();
    await runTutorialAction(action, commands, toaster);
    expect(commands[method]).toHaveBeenCalledWith(...args);
    expect(errors).toEqual([]);
  });

  it("shows a refusal with its text", async () => {
    const { commands, errors, toaster } = setup("The tutorial is already open.");
    await runTutorialAction({ kind: "enter" }, commands, toaster);
    expect(errors).toEqual(["The tutorial is already open."]);
  });
});
