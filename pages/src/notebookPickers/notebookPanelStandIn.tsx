// Until the notebook panel itself is registered, a notebook opens in a panel that shows its
// title, so that opening one from a picker, a menu or a Knowledge hit lands somewhere.
import { useEffect, useState } from "react";
import { CommandClient } from "../commands/commandClient";
import { Button } from "../controls/Button";
import { BookIcon } from "../root/lineIcons";
import { useDataStore } from "../store/dataStore";
import { uiStore } from "../ui/uiStore";
import { panelTypeOf, registerPanelType, type PanelViewProps } from "../workspace/panelRegistry";
import type { PanelInstance } from "../workspace/workspace";
import { firstLine, notebookTitleOrUntitled } from "./notebookLabels";

function useNotebookTitle(panel: PanelInstance): string | null {
  const id = panel.subject?.kind === "exploration" ? panel.subject.id : null;
  const stamp = useDataStore((s) => s.stamps.knowledge);
  const [title, setTitle] = useState<string | null>(null);
  useEffect(() => {
    if (id === null) return;
    let live = true;
    CommandClient.exploration
      .get(id)
      .then((detail) => live && setTitle(String((detail as { title?: unknown } | null)?.title ?? "")))
      .catch(() => {});
    return () => {
      live = false;
    };
  }, [id, stamp]);
  return title;
}

function usePanelTitle(panel: PanelInstance): string {
  const title = useNotebookTitle(panel);
  return title === null ? "Notebook" : firstLine(notebookTitleOrUntitled(title.trim()), 40);
}

function NotebookTitleView({ panel }: PanelViewProps) {
  const title = usePanelTitle(panel);
  const id = panel.subject?.id ?? "";
  return (
    <div className="flex h-full flex-col items-center justify-center gap-2 p-4 text-muted-foreground" data-notebook-panel={id}>
      <span className="flex items-center gap-2">
        <BookIcon size={16} /> {title}
      </span>
      <Button size="sm" variant="ghost" onClick={() => uiStore.getState().openDialog({ type: "link-thought", notebookId: id, title })}>
        Link a thought
      </Button>
    </div>
  );
}

if (!panelTypeOf("exploration"))
  registerPanelType({
    id: "exploration",
    label: "Notebook",
    icon: BookIcon,
    multiple: true,
    views: false,
    subject: "exploration",
    subjectOptional: false,
    minWidth: 360,
    minHeight: 260,
    component: NotebookTitleView,
    useTitle: usePanelTitle,
  });
