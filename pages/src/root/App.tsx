// The main window's root: the rail, the view shown, and what floats over every view.
import { useEffect } from "react";
import { useAppEvents } from "./useAppEvents";
// The views' panel types, dialogs and header parts, registered before anything is drawn.
import "./registrations";
import { ArchiveView } from "../views/archive";
import { DockDropPreview, DragGhost } from "../frame/controls";
import { DialogHost } from "../frame/dialogs";
import { WorkingArea } from "./WorkingArea";
import { KnowledgeView } from "../views/knowledge";
import { HighlighterToolbar } from "../views/streamView";
import { useUiStore } from "../frame/ui/uiStore";
import { reportFirstView } from "./firstView";
import { NavigationRail } from "./NavigationRail";
import { TitleBar } from "./TitleBar";
import { Toasts } from "./Toasts";
import { TooltipLayer } from "../frame/tooltips/TooltipLayer";
import { TutorialGuideHost } from "../views/tutorial";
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
        <TutorialGuideHost />
      </div>
      <DialogHost />
      <HighlighterToolbar />
      <DragGhost />
      <DockDropPreview />
      <Toasts />
      <TitleBar />
      <TooltipLayer />
    </>
  );
}
