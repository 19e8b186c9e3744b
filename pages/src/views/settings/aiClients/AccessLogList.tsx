// What one client asked for, newest first, once the user asks to see it.
import type { AccessLogEntry } from "./aiClientTypes";
import { describeAccess } from "./aiClientText";

export interface AccessLogListProps {
  entries: AccessLogEntry[];
  titleOf(id: string): string | undefined;
}

export function AccessLogList({ entries, titleOf }: AccessLogListProps) {
  return (
    <ul data-mcp-log className="mt-1 max-h-40 overflow-auto">
      {entries.length === 0 ? (
        <li className="text-muted-foreground">Nothing yet.</li>
      ) : (
        entries.map((e) => (
          <li key={e.id} data-mcp-log-row={e.outcome} className={e.outcome === "refused" ? "text-warn" : "text-foreground"}>
            {new Date(e.at).toLocaleString()} · {describeAccess(e, titleOf)}
          </li>
        ))
      )}
    </ul>
  );
}
