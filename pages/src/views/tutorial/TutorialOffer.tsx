// The offer of the tutorial on the empty start screen of the user's own workspace, until the
// user answers it.
import { useEffect, useState } from "react";
import { useStore } from "zustand";
import { browserStorage, type PageStorage } from "../../frame/appearance/pageStorage";
import { environmentStore, type EnvironmentStore } from "../../frame/app/environmentStore";
import { runTutorialAction, type TutorialCommands } from "../../frame/app/tutorialActions";
import { CommandClient } from "../../frame/commands/commandClient";
import { Button } from "../../frame/controls/Button";
import { SignpostIcon } from "../../frame/shared/lineIcons";
import { kTutorialOfferKey } from "../settings";

export interface TutorialOfferProps {
  environment?: EnvironmentStore;
  commands?: TutorialCommands;
  storage?: () => PageStorage | undefined;
}

/** Whether the user has answered the offer; storage that cannot be read counts as answered. */
function answered(storage: () => PageStorage | undefined): boolean {
  try {
    const s = storage();
    return !s || s.getItem(kTutorialOfferKey) !== null;
  } catch {
    return true;
  }
}

function remember(storage: () => PageStorage | undefined, answer: "started" | "skipped"): void {
  try {
    storage()?.setItem(kTutorialOfferKey, answer);
  } catch {
    // the offer shows again next time
  }
}

export function TutorialOffer({
  environment = environmentStore,
  commands = CommandClient.environment,
  storage = browserStorage,
}: TutorialOfferProps) {
  const env = useStore(environment.store, (s) => s.env);
  const [hidden, setHidden] = useState(() => answered(storage));
  useEffect(() => {
    void environment.loadEnvironment();
  }, [environment]);
  if (hidden || !env || env.tutorial || !env.tutorial_supported || !env.fresh) return null;
  return (
    <section aria-label="Tutorial" className="rounded-lg border border-border p-4 text-left" data-tutorial-offer="">
      <h3 className="flex items-center gap-2 text-[14px] font-semibold">
        <SignpostIcon size={16} className="text-accent" />
        New here? Take the tutorial
      </h3>
      <p className="mt-1.5 text-[12.5px] text-muted-foreground">
        A short story you take part in, with example data in a database of its own. Leave it whenever you like; it stays
        available in Settings.
      </p>
      <div className="mt-3 flex gap-2">
        <Button
          size="sm"
          variant="default"
          onClick={() => {
            remember(storage, "started");
            setHidden(true);
            void runTutorialAction({ kind: "enter", restart: false }, commands);
          }}
        >
          Start tutorial
        </Button>
        <Button
          size="sm"
          onClick={() => {
            remember(storage, "skipped");
            setHidden(true);
          }}
        >
          Skip
        </Button>
      </div>
    </section>
  );
}
