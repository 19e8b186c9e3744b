// The main window's root: the rail, the view shown, and what floats over every view.
import { useEffect } from "react";
import { useAppEvents } from "./useAppEvents";
// The Settings dialog registers itself with the dialog host.
import "../views/settings";
// So do the context panel's dialogs.
import "../views/contextPanel";
import "../views/attachments/headerParts";
// The notebook panel type.
import "../views/notebookPanel/notebookPanelType";
// The notebook pickers register their dialogs and add their entries to the "Open a panel" menu.
import "../views/notebookPickers";
import { ArchiveView } from "../views/archive/ArchiveView";
import { DockDropPreview, DragGhost } from "../frame/controls";
import { DialogHost } from "../frame/dialogs";
import { WorkingArea } from "./WorkingArea";
import { KnowledgeView } from "../views/knowledge/KnowledgeView";
import { HighlighterToolbar } from "../views/streamView/HighlighterToolbar";
import { useUiStore } from "../frame/ui/uiStore";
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
