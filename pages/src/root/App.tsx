// The main window's root: the rail, the view shown, and what floats over every view.
import { useEffect } from "react";
import { useAppEvents } from "../app/useAppEvents";
// The Settings dialog registers itself with the dialog host.
import "../settings";
// So do the context panel's dialogs.
import "../contextPanel";
import "../attachments/headerParts";
// The notebook panel type.
import "../notebookPanel/notebookPanelType";
// The notebook pickers register their dialogs and add their entries to the "Open a panel" menu.
import "../notebookPickers";
import { ArchiveView } from "../archive/ArchiveView";
import { DockDropPreview, DragGhost } from "../controls";
import { DialogHost } from "../dialogs";
import { WorkingArea } from "../dock/WorkingArea";
import { KnowledgeView } from "../knowledge/KnowledgeView";
import { HighlighterToolbar } from "../streamView/HighlighterToolbar";
import { useUiStore } from "../ui/uiStore";
import { reportFirstView } from "./firstView";
import { NavigationRail } from "./NavigationRail";
import { TitleBar } from "./TitleBar";
import { Toasts } from "./Toasts";
// The Inbox loads its code when first opened.
import { InboxView } from "./views";

export function App() {
  useAppEvents();
  const view = useUiStore((s) => s.view);
  const working = view === "working";
  // Effects run children first: the dock has been built by now.
  useEffect(() => reportFirstView(), []);
  return (
    <>
      <div className="flex h-full w-full overflow-hidden">
        <NavigationRail />
        <main className="relative flex min-w-0 flex-1 flex-col">
          {/* The Working view stays mounted, so that its dock is not rebuilt on every switch. */}
          <div className="h-full min-h-0" hidden={!working} data-working={working ? "" : undefined}>
            <WorkingArea />
          </div>
          {view === "inbox" && <InboxView />}
          {view === "knowledge" && <KnowledgeView />}
          {view === "archive" && <ArchiveView />}
        </main>
      </div>
      <DialogHost />
      <HighlighterToolbar />
      <DragGhost />
      <DockDropPreview />
      <Toasts />
      <TitleBar />
    </>
  );
}
