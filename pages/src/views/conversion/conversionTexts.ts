// The words of the conversion dialog: statuses, stages, standings and stop reasons, and the
// sentences built from a preview.
import type { Reach } from "../contextAi";
import { plural, shortTokens } from "./draftTexts";
import type { ConversionStatus, GenerationView, Standing } from "./generationView";
import type { ContextQuestion, ConversionPreview, ConversionRow, UpdateTarget } from "./previewTypes";

export function conversionStatusText(status: ConversionStatus | string, updates: boolean): string {
  switch (status) {
    case "running":
      return updates ? "Updating" : "Converting";
    case "review":
      return "Draft ready for review";
    case "applied":
      return updates ? "Approved: the notebook was updated" : "Approved: the notebook was created";
    case "partly_applied":
      return "Approved in part: sections whose notes changed meanwhile were skipped";
    case "discarded":
      return "Discarded";
    case "failed":
      return "Failed";
    default:
      return "Stopped";
  }
}

const kStages: Record<string, string> = {
  map: "Reading part of the context",
  reduce: "Merging what was read",
  write: "Writing the notebook",
};
export const stageText = (stage: string | null) => (stage !== null && kStages[stage]) || "Preparing";

export const kStandingTexts: Record<Standing, string> = {
  converted: "the context you are converting (its own AI setting)",
  saved: "allowed by its own AI setting",
  needs_answer: "waiting for your answer",
  allowed_once: "allowed for this conversion only",
  declined: "left out: you declined",
  unavailable: "left out: archived or deleted",
};

const kStopReasons: Record<string, string> = {
  cancelled: "You stopped it.",
  quit: "The app was closing.",
  interrupted: "The app ended while it was running.",
  ai_disabled: "AI was turned off for this context.",
  destination_withdrawn: "This connection is no longer allowed for this context.",
  context_archived: "The context was put in the Archive.",
  context_deleted: "The context was deleted.",
  permission_changed: "Another context it reads from no longer allows it.",
  context_unavailable: "Another context it reads from was archived or deleted.",
  source_changed: "Thoughts or notes it reads were deleted or moved.",
  connection_removed: "The connection was removed.",
  key_removed: "The connection’s key was removed.",
  not_started: "It could not be started.",
  check_failed: "A permission check could not be completed.",
  cannot_condense: "The context is too long for this model.",
  no_notebook: "The reply held no notebook.",
};
export const stopReasonText = (reason: string) => kStopReasons[reason] ?? reason.replaceAll("_", " ");

const kClosed = new Set(["applied", "partly_applied", "discarded"]);

/** The conversion the dialog opens at, when one is still open for this context or notebook. */
export function findOpenConversion(rows: readonly ConversionRow[], contextId: string | null, notebookId: string | null): string | null {
  const fitting = rows.filter(
    (r) =>
      r.proposed_by === null &&
      !kClosed.has(r.status) &&
      (notebookId !== null ? r.updates && r.exploration_id === notebookId : !r.updates && r.context_id === contextId),
  );
  let best: ConversionRow | null = null;
  for (const r of fitting) if (!best || r.updated_at > best.updated_at) best = r;
  return best?.id ?? null;
}

export function dialogTitle(view: GenerationView | null, notebookId: string | null): string {
  if (view?.proposed_by) return `Proposal from ${view.proposed_by}`;
  if (view ? view.updates : notebookId !== null) return "Update notebook";
  return "Convert to notebook";
}

export function dialogDescription(view: GenerationView | null, notebookId: string | null): string {
  if (view)
    return `${view.updates ? `“${view.title}” from ` : ""}${view.context_title} · ${conversionStatusText(view.status, view.updates)}`;
  return notebookId !== null
    ? "An AI provider proposes changes to this notebook from its contexts; you review them before anything is changed."
    : "An AI provider writes a notebook from this context; you review the draft before anything is saved.";
}

export const kNoConnection =
  "No AI connection is ready. Add one in Settings → AI connections (Anthropic, OpenAI, LM Studio or an OpenAI-compatible server), with a model and, where needed, a key.";

export function permissionHeading(aiOn: boolean, title: string, connectionName: string): string {
  return aiOn
    ? `“${title || "This context"}” does not allow “${connectionName}” yet.`
    : `AI is off for “${title || "this context"}”.`;
}

export function permissionText(updates: boolean, endpoint: string, reach: string): string {
  return (
    `To ${updates ? "update the notebook from it" : "convert it"}, this context’s thoughts, answers, fields and the notebooks linked to them are sent to ${endpoint} (${reach}). ` +
    "The provider may keep what it receives under its own terms, and what was sent cannot be recalled. This is saved as this context’s AI setting; you can turn it off at any time. " +
    "Turning AI on also lets the AI apps you registered (Settings → AI clients) read this context, unless you leave it out for them there."
  );
}

export const allowButtonText = (aiOn: boolean, name: string) => (aiOn ? `Allow “${name}” for this context` : `Turn AI on and allow “${name}”`);

export function whatIsSentText(p: ConversionPreview): string {
  const counts = [
    plural(p.thoughts, "thought"),
    plural(p.answers, "answer"),
    plural(p.notes, "notebook note"),
    plural(p.references, "link"),
  ].join(", ");
  const fit = p.hierarchical
    ? `It is longer than one request allows, so it is read in ${p.requests - 1} parts, then merged and written (${p.requests}+ requests).`
    : "It fits in one request.";
  return `${counts} and the context’s own fields: about ${shortTokens(p.estimated_tokens)} tokens, to ${p.model}. ${fit}`;
}

export const kNeverSent =
  "Never sent: captures in your Inbox, files and attachments, checkpoints, earlier versions, deleted or moved thoughts.";

export function questionText(q: ContextQuestion, endpoint: string): string {
  const why = q.chosen
    ? "You chose it as a source of the notebook. "
    : `Needed because ${q.notebooks.map((n) => `“${n.title}” (${plural(n.notes, "note")})`).join(", ")}${
        q.notebooks.length === 1 ? " carries its material: " : " carry its material: "
      }`;
  return `${why}${plural(q.items, "item")}, about ${shortTokens(q.estimated_tokens)} tokens, would go to ${endpoint}.`;
}

export function targetLines(target: UpdateTarget, changedSince: number | null): string[] {
  const lines = [
    `Updating “${target.title}”: ${plural(target.notes, "note")}`,
    `${target.untouched} written by a conversion and unchanged since: may be refreshed.`,
    `${target.edited} written by a conversion and edited by you: replaced only if you include the replacement in the draft.`,
    `${target.yours} written by you: never replaced; new material goes beside them.`,
  ];
  if (target.included < target.notes)
    lines.push(`${target.notes - target.included} carry material from a context not allowed for this update and are not sent.`);
  if (changedSince === 0) lines.push("Nothing in its contexts has changed since it was last updated.");
  else if (changedSince !== null)
    lines.push(
      changedSince === 1
        ? "1 thought was added, changed or deleted in its contexts since it was last updated."
        : `${changedSince} thoughts were added, changed or deleted in its contexts since it was last updated.`,
    );
  return lines;
}

export interface MaterialCounts {
  branches: number;
  extraContexts: number;
  inputNotebooks: number;
}

export function materialToggleText(c: MaterialCounts, open: boolean): string {
  const parts = [c.branches > 0 ? plural(c.branches, "chosen branch", "chosen branches") : "whole contexts"];
  if (c.extraContexts > 0) parts.push(plural(c.extraContexts, "more context"));
  if (c.inputNotebooks > 0) parts.push(plural(c.inputNotebooks, "added notebook"));
  return `Material: ${parts.join(", ")} ${open ? "▾" : "▸"}`;
}

export function stoppedText(view: GenerationView): string {
  const why = view.error || stopReasonText(view.stop_reason);
  const done = view.progress.done > 0 ? ` ${plural(view.progress.done, "request")} completed and will not be sent again.` : "";
  return `${conversionStatusText(view.status, view.updates)}. ${why}${done}`;
}

export function runningText(view: GenerationView): string {
  const { done, planned, stage } = view.progress;
  return `${stageText(stage)} · request ${Math.min(done + 1, planned)} of ${planned}${view.hierarchical ? " (more may be added to merge)" : ""}`;
}

export const runningNote = (view: GenerationView) =>
  `To ${view.endpoint} · ${view.requested_model}. You can close this window: the conversion goes on, and the draft waits for you in Knowledge → Notebooks.`;

export type { Reach };
