// The three tutorial switches. On success the program quits and starts again in the other
// mode, so nothing follows a call; a refusal is shown with its text.
import { CommandClient } from "../commands/commandClient";
import { errorText, toast, type Toaster } from "../ui/toast";

export type TutorialAction = { kind: "enter"; restart?: boolean } | { kind: "exit" } | { kind: "reset" };

export interface TutorialCommands {
  enterTutorial(restart?: boolean | null): Promise<unknown>;
  exitTutorial(): Promise<unknown>;
  resetTutorial(): Promise<unknown>;
}

export async function runTutorialAction(
  action: TutorialAction,
  commands: TutorialCommands = CommandClient.environment,
  toaster: Toaster = toast,
): Promise<void> {
  try {
    if (action.kind === "enter") await commands.enterTutorial(action.restart ?? false);
    else if (action.kind === "exit") await commands.exitTutorial();
    else await commands.resetTutorial();
  } catch (failure) {
    toaster.error(errorText(failure));
  }
}
