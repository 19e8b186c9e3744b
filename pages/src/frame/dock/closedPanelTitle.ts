// How the "Open a panel" menu names the panel that was closed last.
import type { ClosedPanel } from "../workspace/workspace";

export function closedPanelTitle(
  closed: Pick<ClosedPanel, "type" | "subject">,
  contexts: readonly { id: string; title?: unknown }[],
  typeLabel: (type: string) => string | undefined,
): string {
  const subjectId = closed.subject?.id;
  const context = subjectId === undefined ? undefined : contexts.find((c) => c.id === subjectId);
  if (context && typeof context.title === "string" && context.title) return context.title;
  return typeLabel(closed.type) ?? "panel";
}
