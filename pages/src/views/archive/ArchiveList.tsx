// The Archive's contexts and tasks in one windowed scroll box: only the rows in view are drawn,
// so an Archive of thousands of tasks opens as fast as a screenful.
import { useMemo, type ReactNode } from "react";
import { WindowedList } from "../../frame/lists/WindowedList";
import { ArchiveContextRow, ArchiveFolderRow } from "./ArchiveRows";
import { ArchiveTaskRow, ArchiveTasksHead, useArchiveTasks } from "./ArchiveTasksSection";
import { archiveContextRows, type ArchiveContextListRow, type LooseContext } from "./archiveListRows";
import type { ArchiveNode, TaskRow } from "./archiveModel";
import type { TaskView } from "../inbox";

type ListRow =
  | { kind: "contexts-head"; key: string; count: number }
  | ArchiveContextListRow
  | { kind: "tasks-head"; key: string }
  | { kind: "task"; key: string; row: TaskRow };

const kRowHeight: Record<ListRow["kind"], number> = { "contexts-head": 26, folder: 40, context: 62, "tasks-head": 70, task: 58 };
// One nesting level: the branch's margin, its rule and its padding.
const kLevelIndent = 29;

export interface ArchiveListProps {
  folders: readonly ArchiveNode[];
  contexts: readonly LooseContext[];
  /** The number in the "Contexts" heading. */
  contextCount: number;
  tasks: readonly TaskView[];
  /** When searching: the found tasks' snippets by id. */
  taskMatches?: ReadonlyMap<string, string>;
  open: Readonly<Record<string, true>>;
  onToggle(id: string): void;
}

function Indented({ depth, children }: { depth: number; children: ReactNode }) {
  if (depth === 0) return children;
  return (
    <div className="border-l border-border pl-2" style={{ marginLeft: 20 + kLevelIndent * (depth - 1) }}>
      {children}
    </div>
  );
}

export function ArchiveList({ folders, contexts, contextCount, tasks, taskMatches, open, onToggle }: ArchiveListProps) {
  const taskList = useArchiveTasks(tasks, taskMatches);
  const rows = useMemo(() => {
    const list: ListRow[] = [];
    const contextRows = archiveContextRows(folders, contexts, open);
    if (contextRows.length > 0) list.push({ kind: "contexts-head", key: "contexts", count: contextCount }, ...contextRows);
    if (taskList.rows.length > 0) {
      list.push({ kind: "tasks-head", key: "tasks" });
      for (const row of taskList.rows) list.push({ kind: "task", key: `t:${row.id}`, row });
    }
    return list;
  }, [folders, contexts, contextCount, open, taskList.rows]);
  const selected = useMemo(() => new Set(taskList.selected), [taskList.selected]);

  const renderRow = (row: ListRow): ReactNode => {
    switch (row.kind) {
      case "contexts-head":
        return (
          <section data-archive-section="contexts">
            <div className="label flex items-center gap-2 px-2.5 pb-1.5">
              <span>Contexts</span>
              <span className="tabular-nums">{row.count}</span>
            </div>
          </section>
        );
      case "folder":
        return (
          <Indented depth={row.depth}>
            <ArchiveFolderRow node={row.node} open={open} onToggle={onToggle} />
          </Indented>
        );
      case "context":
        return (
          <Indented depth={row.depth}>
            <ArchiveContextRow context={row.context} place={row.place} snippet={row.snippet} />
          </Indented>
        );
      case "tasks-head":
        return <ArchiveTasksHead tasks={taskList} />;
      case "task":
        return (
          <ArchiveTaskRow
            row={row.row}
            snippet={taskMatches?.get(row.row.id)}
            selected={selected.has(row.row.id)}
            onClick={taskList.click}
            onRestore={taskList.restore}
            onDelete={taskList.remove}
          />
        );
    }
  };
  return (
    <WindowedList
      items={rows}
      itemKey={(row) => row.key}
      estimateHeight={(row) => kRowHeight[row.kind]}
      renderItem={(row) => <div className="mx-auto max-w-[820px]">{renderRow(row)}</div>}
      className="min-h-0 flex-1 overflow-y-auto px-8 pb-10"
      data-archive=""
    />
  );
}
