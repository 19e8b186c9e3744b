// What one change batch did, in the tour's words. An answer is a new thought plus a link
// between two thoughts, so it counts as answered and not as added; an undo of a deletion
// writes the deleted thought again, which `deleted` (the thoughts this page saw deleted)
// tells from an edit.
import type { ChangeEvent } from "../../frame/changes/changeTypes";
import type { TutorialEvent } from "./storyTypes";

const kThought = "entry";

function linkKinds(events: readonly ChangeEvent[]): { filed: boolean; answered: boolean } {
  let filed = false;
  let answered = false;
  for (const event of events) {
    if (event.entity !== "link" || event.op !== "created" || event.ends.length < 2) continue;
    const [a, b] = [event.ends[0].entity, event.ends[1].entity];
    const withCapture = (x: string, y: string) => x === "capture" && (y === kThought || y === "context");
    if (withCapture(a, b) || withCapture(b, a)) filed = true;
    else if (a === kThought && b === kThought) answered = true;
  }
  return { filed, answered };
}

export function eventsFromChanges(events: readonly ChangeEvent[], deleted: Set<string>): TutorialEvent[] {
  const out: TutorialEvent[] = [];
  const { filed, answered } = linkKinds(events);
  if (filed) out.push({ kind: "filed" });
  if (answered) out.push({ kind: "answered" });
  let deleting = false;
  let creating = false;
  let restoring = false;
  let editing = false;
  for (const event of events) {
    if (event.entity === kThought) {
      if (event.op === "deleted") {
        deleting = true;
        if (event.id !== null) deleted.add(event.id);
      } else if (event.op === "created") {
        creating = true;
        if (!filed && !answered) out.push({ kind: "added", below: event.parent_id !== null });
      } else if (event.id !== null && deleted.has(event.id)) {
        deleted.delete(event.id);
        restoring = true;
      } else {
        editing = true;
      }
    } else if (event.op === "created") {
      if (event.entity === "capture") out.push({ kind: "inbox-captured" });
      else if (event.entity === "checkpoint") out.push({ kind: "checkpoint" });
      else if (event.entity === "exploration") out.push({ kind: "notebook-saved" });
    }
  }
  if (deleting) out.push({ kind: "deleted" });
  if (restoring) out.push({ kind: "restored" });
  if (editing && !creating && !deleting && !restoring && !filed && !answered) out.push({ kind: "edited" });
  return out;
}
