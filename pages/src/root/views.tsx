// The Inbox view loads its code the first time it opens: a page started on the Working view
// parses none of it. Until the code is in (a moment, the first time only), the view's place
// stays empty.
import { lazy, Suspense } from "react";

const InboxCode = lazy(() => import("../views/inbox/InboxView").then((m) => ({ default: m.InboxView })));

export function InboxView() {
  return (
    <Suspense fallback={null}>
      <InboxCode />
    </Suspense>
  );
}
