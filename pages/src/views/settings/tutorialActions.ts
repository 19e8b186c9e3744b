// The Settings dialog's ways into, out of and back to the start of the tutorial.
// On success the program quits and starts again, so nothing follows a call.
import type { CommandClientType } from "../../frame/commands/commandClient";
import { browserStorage, type PageStorage } from "../../frame/appearance/pageStorage";
import { runTutorialAction } from "../../frame/app/tutorialActions";
import type { Toaster } from "../../frame/ui/toast";

export const kTutorialOfferKey = "mor.tutorial.offer";

export type EnvironmentCommands = Pick<CommandClientType, "environment">;

export interface TutorialActions {
  /** Opens the tutorial; `restart` makes its example data new first. */
  open(restart: boolean): Promise<void>;
  exit(): Promise<void>;
  reset(): Promise<void>;
}

function rememberStarted(storage: () => PageStorage | undefined): void {
  try {
    storage()?.setItem(kTutorialOfferKey, "started");
  } catch {
    // only the start screen's offer comes back
  }
}

export function createTutorialActions(
  client: EnvironmentCommands,
  toaster: Toaster,
  storage: () => PageStorage | undefined = browserStorage,
): TutorialActions {
  return {
    async open(restart) {
      rememberStarted(storage);
      await runTutorialAction({ kind: "enter", restart }, client.environment, toaster);
    },
    async exit() {
      await runTutorialAction({ kind: "exit" }, client.environment, toaster);
    },
    async reset() {
      await runTutorialAction({ kind: "reset" }, client.environment, toaster);
    },
  };
}
