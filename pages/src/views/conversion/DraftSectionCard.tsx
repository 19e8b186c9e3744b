// One section of a draft: what it changes, its text (read, edited, or compared with the note it
// replaces), its findings and sources, and the decisions on it. The proposal panel draws its
// sections with this card too, nested, read-only or with its arrangement moves.
import { memo, useEffect, useState } from "react";
import { Button, Input, Textarea } from "../../frame/controls";
import { MarkdownView } from "../streamView";
import { SourceLinks, sourcesSummary } from "../notebookPanel";
import { sendDraftEdit, type ReplaceView } from "./draftCommands";
import {
  editedByYou,
  isProtected,
  kAcceptedText,
  kProtectedText,
  kReviewingText,
  kStaleBadge,
  operationBadge,
  shownBody,
  shownTitle,
} from "./draftTexts";
import type { DraftEdit, DraftSection } from "./generationView";
import { lineDiff } from "./lineDiff";

export type SectionMove = "up" | "down" | "indent" | "outdent";

/** The moves the proposal panel offers: which are possible now, and what doing one means. */
export interface SectionArrangement {
  possible: Readonly<Record<SectionMove, boolean>>;
  move(move: SectionMove): void;
}

export interface DraftSectionCardProps {
  section: DraftSection;
  onView: ReplaceView;
  /** The draft updates a notebook: the card says what each section does to it. */
  updates: boolean;
  /** Nesting level: 20 px of indent each. */
  depth?: number;
  readOnly?: boolean;
  arrangement?: SectionArrangement;
}

const kMoves: { move: SectionMove; label: string }[] = [
  { move: "up", label: "Move up" },
  { move: "down", label: "Move down" },
  { move: "indent", label: "Put it beneath the note above" },
  { move: "outdent", label: "Take it out of its parent" },
];

function Warnings({ findings }: { findings: readonly { message: string }[] }) {
  return findings.map((f, i) => (
    <p key={i} className="text-[12px] text-warn" data-draft-finding="">
      ⚠ {f.message}
    </p>
  ));
}

function DiffView({ oldText, newText }: { oldText: string; newText: string }) {
  return (
    <pre className="overflow-x-auto whitespace-pre-wrap rounded-md bg-muted/40 p-2 font-mono text-[12px]" data-draft-diff="">
      {lineDiff(oldText, newText).map((line, i) => (
        <div
          key={i}
          data-diff={line.op}
          className={line.op === "added" ? "bg-accent/15" : line.op === "removed" ? "text-muted-foreground line-through" : undefined}
        >
          {(line.op === "added" ? "+ " : line.op === "removed" ? "− " : "  ") + (line.text === "" ? " " : line.text)}
        </div>
      ))}
    </pre>
  );
}

export const DraftSectionCard = memo(function DraftSectionCard({
  section: s,
  onView,
  updates,
  depth = 0,
  readOnly = false,
  arrangement,
}: DraftSectionCardProps) {
  const [editing, setEditing] = useState(false);
  const [showChanges, setShowChanges] = useState(false);
  const [titleDraft, setTitleDraft] = useState("");
  const [bodyDraft, setBodyDraft] = useState("");
  const [sourcesShown, setSourcesShown] = useState(false);
  const [leftOut, setLeftOut] = useState(!s.included);
  // A reload of the section sets the tick back to what the program holds.
  useEffect(() => setLeftOut(!s.included), [s]);

  const guarded = isProtected(s, readOnly);
  const edited = editedByYou(s);
  const title = shownTitle(s);
  const body = shownBody(s);
  const send = (change: Omit<DraftEdit, "proposal_id" | "reset"> & { reset?: boolean }) =>
    sendDraftEdit({ proposal_id: s.id, reset: false, ...change }, onView);
  const startEditing = () => {
    setTitleDraft(title);
    setBodyDraft(body);
    setEditing(true);
  };
  const comparing = showChanges && s.current_body !== null;
  const canCompare = !editing && !guarded && s.op === "replace" && s.current_body !== null;

  return (
    <section
      className={"rounded-lg border border-border p-3 " + (!s.included || s.stale ? "opacity-60" : "")}
      style={depth > 0 ? { marginLeft: depth * 20 } : undefined}
      data-draft-section={s.id}
      data-included={String(s.included)}
      data-op={s.op}
      data-stale={String(s.stale)}
    >
      {updates && (
        <div className="mb-1 flex flex-wrap gap-1.5 text-[11.5px]">
          <span className="rounded bg-muted px-1.5 py-0.5">{operationBadge(s)}</span>
          {s.replaces_your_edits && <span className="rounded bg-warn/15 px-1.5 py-0.5">replaces your edits</span>}
          {s.stale && <span className="rounded bg-danger/10 px-1.5 py-0.5">{kStaleBadge}</span>}
        </div>
      )}
      <div className="flex items-start gap-2">
        <h3 className="min-w-0 flex-1 text-[14px] font-semibold">
          {title}
          {edited && <span className="ml-2 text-[11.5px] font-normal text-muted-foreground">edited by you</span>}
        </h3>
        {!guarded && (
          <label className="flex shrink-0 items-center gap-1 text-[12px]">
            <input
              type="checkbox"
              checked={leftOut}
              disabled={readOnly}
              data-draft-leave-out=""
              onChange={(e) => {
                setLeftOut(e.target.checked);
                void send({ included: !e.target.checked });
              }}
            />
            Leave out
          </label>
        )}
      </div>
      {guarded && (
        <div className="my-2 rounded-md border border-warn/40 bg-warn/10 p-2 text-[12.5px]" data-draft-protected="">
          {s.diff_accepted ? (
            <>
              <p>{kAcceptedText}</p>
              <Button size="sm" className="mt-1" onClick={() => void send({ accept_replacement: false }).then(() => setShowChanges(false))}>
                Keep my note instead
              </Button>
            </>
          ) : showChanges ? (
            <>
              <p>{kReviewingText}</p>
              <div className="mt-1 flex gap-2">
                <Button size="sm" variant="default" onClick={() => void send({ accept_replacement: true })}>
                  Accept this replacement
                </Button>
                <Button size="sm" onClick={() => void send({ accept_replacement: false }).then(() => setShowChanges(false))}>
                  Keep my note
                </Button>
              </div>
            </>
          ) : (
            <>
              <p>{kProtectedText}</p>
              <Button size="sm" className="mt-1" onClick={() => setShowChanges(true)}>
                Review the change
              </Button>
            </>
          )}
        </div>
      )}
      {editing ? (
        <div className="mt-2 flex flex-col gap-2">
          <Input aria-label="Section title" value={titleDraft} onChange={(e) => setTitleDraft(e.target.value)} />
          <Textarea aria-label="Section text" rows={8} value={bodyDraft} onChange={(e) => setBodyDraft(e.target.value)} />
          <div className="flex gap-2">
            <Button
              size="sm"
              variant="default"
              onClick={() =>
                void send({ title: titleDraft, body: bodyDraft }).then((done) => {
                  if (done) setEditing(false);
                })
              }
            >
              Save edits
            </Button>
            <Button size="sm" onClick={() => setEditing(false)}>
              Cancel
            </Button>
          </div>
        </div>
      ) : comparing ? (
        <DiffView oldText={s.current_body!} newText={body} />
      ) : (
        <div onDoubleClick={readOnly ? undefined : startEditing} data-draft-body="">
          <MarkdownView text={body} className="text-[13.5px]" />
        </div>
      )}
      <Warnings findings={s.findings} />
      <div className="mt-2 flex flex-wrap items-center gap-1 text-[12px]">
        {/* A long context title wraps inside the card rather than pushing it sideways. */}
        <Button
          size="sm"
          variant="ghost"
          className="h-auto min-h-7 max-w-full py-1 text-left"
          aria-expanded={sourcesShown}
          onClick={() => setSourcesShown(!sourcesShown)}
          data-draft-sources=""
        >
          <span className="whitespace-normal">Sources: {sourcesSummary(s.sources)}</span>
        </Button>
        {canCompare && (
          <Button size="sm" variant="ghost" onClick={() => setShowChanges(!showChanges)}>
            {showChanges ? "Show the new text" : "Show changes"}
          </Button>
        )}
        {!editing && !readOnly && (
          <Button size="sm" variant="ghost" onClick={startEditing}>
            Edit
          </Button>
        )}
        {edited && !readOnly && (
          <Button size="sm" variant="ghost" onClick={() => void send({ reset: true })}>
            Undo my edits
          </Button>
        )}
        {arrangement &&
          !readOnly &&
          kMoves.map(({ move, label }) => (
            <Button key={move} size="sm" variant="ghost" disabled={!arrangement.possible[move]} onClick={() => arrangement.move(move)}>
              {label}
            </Button>
          ))}
      </div>
      {sourcesShown && <SourceLinks sources={s.sources} className="mt-1 text-[12px]" />}
    </section>
  );
});
