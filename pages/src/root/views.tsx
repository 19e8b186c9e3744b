// The Inbox view loads its code the first time it opens: a page started on the Working view
// parses none of it. Until the code is in (a moment, the first time only), the view's place
// stays empty.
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
