// The "Tutorial" section: into the tutorial, out of it, or back to its start.
import { useEffect, useMemo, useState } from "react";
import { useStore } from "zustand";
import { environmentStore, type EnvironmentStore } from "../../frame/app/environmentStore";
import { CommandClient } from "../../frame/commands/commandClient";
import { Button } from "../../frame/controls/Button";
import { toast } from "../../frame/ui/toast";
import { SettingsSection } from "./SettingsSection";
import { createTutorialActions, type TutorialActions } from "./tutorialActions";

export interface TutorialSettingsProps {
  /** Closes the Settings dialog. */
  close(): void;
  /** Shows the tutorial guide at its first chapter; the button is offered only when the guide can do it. */
  readFromFirstChapter?: () => void;
  environment?: EnvironmentStore;
  actions?: TutorialActions;
}

function StartOverQuestion({ onKeep, onStartOver }: { onKeep(): void; onStartOver(): void }) {
  return (
    <div role="group" aria-label="Start over?" className="mt-2 rounded-md border border-border bg-muted p-2.5">
      <p className="text-[12.5px] text-foreground">
        Start over? Everything in the tutorial, anything you added there included, is deleted and made new. Your own
        workspace is not touched.
      </p>
      <div className="mt-2 flex gap-2">
        <Button size="sm" onClick={onKeep}>
          Keep it
        </Button>
        <Button size="sm" variant="danger" onClick={onStartOver}>
          Start over
        </Button>
      </div>
    </div>
  );
}

export function TutorialSettings({ close, readFromFirstChapter, environment = environmentStore, actions }: TutorialSettingsProps) {
  const tutorial = useMemo(() => actions ?? createTutorialActions(CommandClient, toast), [actions]);
  const env = useStore(environment.store, (s) => s.env);
  const [asking, setAsking] = useState(false);

  useEffect(() => {
    void environment.loadEnvironment();
  }, [environment]);

  if (env === null) return null;

  const text = "text-[12.5px] leading-relaxed text-muted-foreground";
  const startOver = () => {
    setAsking(false);
    void (env.tutorial ? tutorial.reset() : tutorial.open(true));
  };

  return (
    <SettingsSection title="Tutorial" data-section="tutorial">
      {env.tutorial ? (
        <>
          <p className={text}>
            You are in the tutorial. Starting over makes its example data new; your own workspace is not touched. Closing
            the window also takes you back to it.
          </p>
          <div className="mt-2 flex flex-wrap gap-2">
            {readFromFirstChapter && (
              <Button
                size="sm"
                onClick={() => {
                  readFromFirstChapter();
                  close();
                }}
              >
                Read from the first chapter
              </Button>
            )}
            <Button size="sm" onClick={() => setAsking(true)} disabled={asking}>
              Start over with fresh example data
            </Button>
            <Button size="sm" onClick={() => void tutorial.exit()}>
              Back to my workspace
            </Button>
          </div>
        </>
      ) : env.tutorial_supported ? (
        <>
          <p className={text}>
            A guided story with example data in a database of its own. The app closes and reopens in the tutorial; your own
            workspace is not touched.
          </p>
          <div className="mt-2 flex flex-wrap gap-2">
            <Button size="sm" onClick={() => void tutorial.open(false)}>
              Open the tutorial
            </Button>
            <Button
              size="sm"
              title="From the first chapter, with the example data made new"
              onClick={() => setAsking(true)}
              disabled={asking}
            >
              Start it from the beginning
            </Button>
          </div>
        </>
      ) : (
        <p className={text}>The tutorial is not available on this system.</p>
      )}
      {asking && <StartOverQuestion onKeep={() => setAsking(false)} onStartOver={startOver} />}
    </SettingsSection>
  );
}
