// A notebook panel: holds its notebook in the store while it is shown, and tells when it cannot show it.
import { lazy, Suspense, useEffect } from "react";
import { retainNotebook, useNotebookState } from "../../frame/notebooks/pageNotebooks";
import type { PanelViewProps } from "../../frame/workspace/panelRegistry";
import { notebookOfPanel } from "./panelState";

// The notebook's view (tree, editor, toolbar) loads its code when a notebook is first shown;
// a workspace without a notebook panel never parses it.
const NotebookView = lazy(() => import("./NotebookView").then((m) => ({ default: m.NotebookView })));

export const kLoadingText = "Loading…";
export const kGoneText = "This notebook no longer exists.";
export const kDeletedText = "This notebook was deleted. Restore it from Recently deleted (in Settings) and it opens again here.";

function Notice({ text }: { text: string }) {
  return <div className="flex h-full items-center justify-center p-6 text-center text-[13px] text-muted-foreground">{text}</div>;
}

export function NotebookPanel({ panel }: PanelViewProps) {
  const notebookId = notebookOfPanel(panel);
  useEffect(() => (notebookId === null ? undefined : retainNotebook(notebookId)), [notebookId]);
  const state = useNotebookState(notebookId ?? "");
  if (notebookId === null) return <Notice text={kGoneText} />;
  if (!state || state.status === "loading") return <Notice text={kLoadingText} />;
  if (state.status === "gone") return <Notice text={kGoneText} />;
  if (state.deleted) return <Notice text={kDeletedText} />;
  return (
    <Suspense fallback={<Notice text={kLoadingText} />}>
      <NotebookView panel={panel} notebookId={notebookId} state={state} />
    </Suspense>
  );
}
