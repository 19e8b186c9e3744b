// The guide at the window's right edge in tutorial mode: folded to a strip, or open with the
// chapter menu, the current step and its buttons. It follows the page while it is shown.
import { useEffect, useRef, useState } from "react";
import { useStore } from "zustand";
import { environmentStore, type EnvironmentStore } from "../../frame/app/environmentStore";
import { runTutorialAction, type TutorialCommands } from "../../frame/app/tutorialActions";
import { CommandClient } from "../../frame/commands/commandClient";
import { SignpostIcon } from "../../frame/shared/lineIcons";
import { defaultGlobalShortcuts } from "../../frame/ui/platform";
import { useWindowWidth } from "../../frame/ui/useWindowWidth";
import { guideWidthStore } from "../../frame/workspace/guideWidthStore";
import { useWorkspaceStore } from "../../frame/workspace/workspaceStore";
import { GuideFooter } from "./GuideFooter";
import { FinishedView, keepFocus, StepView } from "./GuideStepView";
import { GuideResizeHandle } from "./GuideResizeHandle";
import { chapterNumberOf, foldedStripText } from "./guideRules";
import { clampGuideWidth, kGuideFolded, readGuideWidth, storeGuideWidth } from "./guideWidth";
import { pageWatcherSources } from "./pageWatcher";
import { doneTasks, isStepComplete, placeOf, progressPercent, storySteps } from "./progress";
import { tutorialProgress, type TutorialProgressStore } from "./progressStore";
import { tutorialStory as story } from "./story";
import { TutorialChapterMenu } from "./TutorialChapterMenu";
import { startTutorialWatcher, takeSnapshot, type WatcherSources } from "./watcher";

export interface TutorialGuideProps {
  progress?: TutorialProgressStore;
  environment?: EnvironmentStore;
  commands?: TutorialCommands;
  sources?: () => WatcherSources;
}

export function TutorialGuide({
  progress = tutorialProgress(),
  environment = environmentStore,
  commands = CommandClient.environment,
  sources = pageWatcherSources,
}: TutorialGuideProps) {
  const record = useStore(progress.store);
  const shortcutKeys = useStore(environment.store, (s) => s.keys);
  const sidebarVisible = useWorkspaceStore((s) => s.ws.sidebar.visible);
  const windowWidth = useWindowWidth();
  const [wanted, setWanted] = useState(() => readGuideWidth());
  const scroller = useRef<HTMLDivElement>(null);
  const shown = clampGuideWidth(wanted, windowWidth, sidebarVisible);
  const place = placeOf(story, record);
  const stepKeyNow = `${place.chapter}.${place.step.id}`;

  useEffect(() => startTutorialWatcher(sources(), progress.advanceProgress), [progress, sources]);

  useEffect(() => {
    progress.advanceProgress(takeSnapshot(sources()));
    void environment.loadShortcutKeys();
  }, [stepKeyNow, progress, sources, environment]);

  useEffect(() => {
    if (scroller.current) scroller.current.scrollTop = 0;
  }, [stepKeyNow, record.finished]);

  const px = record.collapsed ? kGuideFolded : shown;
  useEffect(() => guideWidthStore.setState({ px }), [px]);
  useEffect(() => () => guideWidthStore.setState({ px: 0 }), []);

  const chapterNumber = chapterNumberOf(story, place.chapter);
  if (record.collapsed) {
    return (
      <aside aria-label="Tutorial" className="flex h-full shrink-0 flex-col border-l border-border bg-surface pt-8" style={{ width: kGuideFolded }}>
        <button
          type="button"
          aria-label="Show the tutorial guide"
          title="Show the tutorial guide (demo data)"
          className="flex flex-1 flex-col items-center gap-2 py-2 text-[12px] text-muted-foreground hover:bg-muted hover:text-foreground"
          onMouseDown={keepFocus}
          onClick={() => progress.setFolded(false)}
        >
          <SignpostIcon size={16} />
          <span style={{ writingMode: "vertical-rl" }}>{foldedStripText(chapterNumber, story.length)}</span>
        </button>
      </aside>
    );
  }

  const keys = {
    capture: shortcutKeys ? shortcutKeys.capture : defaultGlobalShortcuts().capture,
    switch: shortcutKeys ? shortcutKeys.switch : defaultGlobalShortcuts().switch,
  };
  const done = doneTasks(story, record);
  const steps = storySteps(story);
  const percent = progressPercent(story, record);
  const setWidth = (width: number) => {
    const next = clampGuideWidth(width, window.innerWidth, sidebarVisible);
    setWanted(next);
    storeGuideWidth(next);
  };
  const exit = () => void runTutorialAction({ kind: "exit" }, commands);
  return (
    <aside
      aria-label="Tutorial"
      data-tutorial-guide=""
      className="relative flex h-full shrink-0 flex-col border-l border-border bg-surface pt-8 text-[13px]"
      style={{ width: shown }}
    >
      <GuideResizeHandle width={shown} setWidth={setWidth} />
      <div className="flex items-center gap-2 px-3 pb-2">
        <SignpostIcon size={16} className="text-accent" />
        <span className="font-semibold">Tutorial</span>
        <span
          className="rounded border border-border px-1.5 text-[10.5px] text-muted-foreground"
          title="Everything here is example data in a database of its own. Your own workspace is not touched."
        >
          demo data
        </span>
        <button
          type="button"
          aria-label="Fold the guide away"
          title="Fold the guide away"
          className="ml-auto inline-flex size-7 items-center justify-center rounded-md text-muted-foreground hover:bg-muted"
          onMouseDown={keepFocus}
          onClick={() => progress.setFolded(true)}
        >
          <span aria-hidden="true">»</span>
        </button>
      </div>
      <div className="px-2">
        <TutorialChapterMenu chapters={story} current={place.chapter} pickChapter={progress.pickChapter} />
        <div
          role="progressbar"
          aria-label="Tutorial progress"
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={percent}
          className="mx-2 mt-1.5 h-1 overflow-hidden rounded bg-muted"
        >
          <div className="h-full bg-accent" style={{ width: `${percent}%` }} />
        </div>
      </div>
      <div ref={scroller} className="min-h-0 flex-1 overflow-y-auto px-4 py-3 leading-relaxed" data-step={stepKeyNow}>
        {record.finished ? (
          <FinishedView exit={exit} />
        ) : (
          <StepView step={place.step} done={done} keys={keys} shortcutKeys={shortcutKeys} />
        )}
      </div>
      <GuideFooter
        first={place.index === 0}
        last={place.index === steps.length - 1}
        finished={record.finished}
        complete={isStepComplete(place.step, done)}
        previous={progress.previous}
        next={progress.next}
        exit={exit}
        startOver={() => void runTutorialAction({ kind: "reset" }, commands)}
      />
    </aside>
  );
}
