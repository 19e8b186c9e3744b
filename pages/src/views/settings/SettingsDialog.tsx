// The main window's Settings dialog: this computer's and this window's settings, top to bottom.
import { useEffect, useMemo } from "react";
import { useStore } from "zustand";
import { CommandClient } from "../../frame/commands/commandClient";
import { Button } from "../../frame/controls/Button";
import { DialogBody, DialogFooter, DialogFrame } from "../../frame/controls/DialogFrame";
import type { DialogFields } from "../../frame/dialogs/dialogRequest";
import { toast } from "../../frame/ui/toast";
import { uiStore } from "../../frame/ui/uiStore";
import { AiConnectionsSection } from "./AiConnectionsSection";
import { AiClientsSettings } from "./aiClients/AiClientsSettings";
import { AppearanceSection } from "./AppearanceSection";
import { GlobalShortcutsSection } from "./GlobalShortcutsSection";
import { KeyboardShortcutsSection } from "./KeyboardShortcutsSection";
import { PromptSettingsSection } from "./PromptSettingsSection";
import { RecentlyDeletedSection } from "./RecentlyDeletedSection";
import { FontSizeSection, ZoomSection } from "./ScaleSections";
import { createSettingsData } from "./settingsData";
import { StartupSection } from "./StartupSection";
import { TutorialSettings } from "./TutorialSettings";
import { readFromFirstChapterOf } from "./tutorialGuideLink";
import { YourDataSection } from "./YourDataSection";

export type SettingsDialogProps = DialogFields<"settings">;

export function SettingsDialog({ section }: SettingsDialogProps) {
  const { store, actions } = useMemo(() => createSettingsData(CommandClient, toast), []);
  const view = useStore(store, (s) => s.view);
  const vault = useStore(store, (s) => s.vault);
  const trash = useStore(store, (s) => s.trash);
  const close = () => uiStore.getState().closeDialog();

  useEffect(() => {
    void actions.load();
  }, [actions]);

  return (
    <DialogFrame
      open
      onOpenChange={(open) => {
        if (!open) close();
      }}
      title="Settings"
      className="max-w-[40rem]"
    >
      <DialogBody>
        <GlobalShortcutsSection view={view} onSet={(which, text) => void actions.setGlobalShortcut(which, text)} />
        <StartupSection view={view} onSet={(enabled) => void actions.setAutostart(enabled)} />
        <AppearanceSection />
        <TutorialSettings close={close} readFromFirstChapter={readFromFirstChapterOf()} />
        <ZoomSection />
        <FontSizeSection />
        <KeyboardShortcutsSection />
        <PromptSettingsSection shown={section === "build-prompt"} />
        <AiConnectionsSection />
        <AiClientsSettings />
        <YourDataSection view={view} vault={vault} actions={actions} />
        <RecentlyDeletedSection items={trash} onRestore={(item) => void actions.restore(item)} />
      </DialogBody>
      <DialogFooter className="justify-between">
        <span className="text-[12px] text-muted-foreground">{view ? `Moraine ${view.app_version}` : "Moraine"}</span>
        <Button size="sm" variant="danger" onClick={() => void actions.quit()}>
          Quit Moraine
        </Button>
      </DialogFooter>
    </DialogFrame>
  );
}
