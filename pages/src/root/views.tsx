// The views besides Working load their code the first time they open: a page started on the
// Working view parses none of it. Until the code is in (a moment, the first time only), the
// view's place stays empty.
import { lazy, Suspense, type ComponentType } from "react";

function viewLoadedOnFirstOpen(load: () => Promise<ComponentType>): ComponentType {
  const Code = lazy(() => load().then((view) => ({ default: view })));
  return function View() {
    return (
      <Suspense fallback={null}>
        <Code />
      </Suspense>
    );
  };
}

export const InboxView = viewLoadedOnFirstOpen(() => import("../inbox/InboxView").then((m) => m.InboxView));
export const KnowledgeView = viewLoadedOnFirstOpen(() => import("../knowledge/KnowledgeView").then((m) => m.KnowledgeView));
export const ArchiveView = viewLoadedOnFirstOpen(() => import("../archive/ArchiveView").then((m) => m.ArchiveView));
