// A draft waiting for review: what it is and what wrote it, its sections, and approving or
// discarding it as a whole.
import { useEffect, useState } from "react";
import { CommandClient } from "../../frame/commands/commandClient";
import { Button, Input } from "../../frame/controls";
import { errorText, toast } from "../../frame/ui/toast";
import { uiStore } from "../../frame/ui/uiStore";
import { openNotebook } from "../notebookPickers";
import type { ReplaceView } from "./draftCommands";
import { DraftSectionCard } from "./DraftSectionCard";
import {
  canApprove,
  discardQuestion,
  draftBannerRest,
  draftFacts,
  footerCount,
  kDraftBannerLead,
  kProposalBannerRest,
  kUpdateBannerLead,
  kUpdateBannerRest,
  proposalBannerLead,
} from "./draftTexts";
import type { GenerationView } from "./generationView";

export interface DraftReviewProps {
  view: GenerationView;
  onView: ReplaceView;
}

const closeDialog = () => uiStore.getState().closeDialog();

async function approvedNotice(view: GenerationView): Promise<string> {
  if (!view.updates) return "The notebook was created.";
  // A failing check counts as a full update: the approval itself went through.
  const after = (await CommandClient.conversion.get(view.id).catch(() => null)) as GenerationView | null;
  return after?.status === "partly_applied"
    ? "The notebook was updated, except sections whose notes changed meanwhile."
    : "The notebook was updated.";
}

function Banner({ view }: { view: GenerationView }) {
  return (
    <div className="flex flex-col gap-1.5 text-[13px]">
      {view.proposed_by !== null && (
        <p>
          <b>{proposalBannerLead(view.proposed_by)}</b>
          {kProposalBannerRest}
        </p>
      )}
      {view.updates ? (
        <p>
          <b>{kUpdateBannerLead(view.title)}</b>
          {kUpdateBannerRest}
        </p>
      ) : (
        <p>
          <b>{kDraftBannerLead}</b>
          {draftBannerRest(view.context_title)}
        </p>
      )}
    </div>
  );
}

function TitleField({ view, onView }: DraftReviewProps) {
  const stored = view.edited_title ?? view.title;
  const [text, setText] = useState(stored);
  useEffect(() => setText(stored), [view, stored]);
  const commit = async () => {
    const trimmed = text.trim();
    if (trimmed === stored) return;
    try {
      onView((await CommandClient.conversion.rename(view.id, trimmed === "" ? null : trimmed)) as GenerationView);
    } catch (error) {
      toast.error(errorText(error));
    }
  };
  return (
    <label className="flex flex-col gap-1 text-[12.5px] font-medium">
      Notebook title
      <Input value={text} onChange={(e) => setText(e.target.value)} onBlur={() => void commit()} data-draft-title="" />
    </label>
  );
}

export function DraftReview({ view, onView }: DraftReviewProps) {
  const [approving, setApproving] = useState(false);
  const [confirmingDiscard, setConfirmingDiscard] = useState(false);
  const proposal = view.proposed_by !== null;

  const approve = async () => {
    setApproving(true);
    try {
      const notebookId = (await CommandClient.conversion.approve(view.id)) as string;
      toast.info(await approvedNotice(view));
      closeDialog();
      openNotebook(notebookId);
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      setApproving(false);
    }
  };
  const run = (command: () => Promise<unknown>) => async () => {
    try {
      await command();
      closeDialog();
    } catch (error) {
      toast.error(errorText(error));
    }
  };

  return (
    <div className="flex flex-col gap-3" data-draft-review="">
      <Banner view={view} />
      {!view.updates && <TitleField view={view} onView={onView} />}
      <p className="text-[12px] text-muted-foreground" data-draft-facts="">
        {draftFacts(view)}
      </p>
      {view.findings.map((f, i) => (
        <p key={i} className="text-[12.5px] text-warn">
          ⚠ {f.message}
        </p>
      ))}
      {view.sections.map((section) => (
        <DraftSectionCard key={section.id} section={section} onView={onView} updates={view.updates} />
      ))}
      {/* Stuck at the scroller's padding it would leave a strip where the sections show beneath it: it reaches the edge. */}
      <div className="sticky -bottom-4 -mb-4 flex flex-wrap items-center gap-2 border-t border-border bg-surface pb-4 pt-3" data-draft-footer="">
        <span className="mr-auto text-[12.5px] text-muted-foreground" data-draft-count="">
          {footerCount(view)}
        </span>
        {proposal ? (
          <Button size="sm" onClick={() => void run(() => CommandClient.proposals.archive(view.id, true))()}>
            Archive
          </Button>
        ) : confirmingDiscard ? (
          <span className="flex items-center gap-2 text-[12.5px]">
            {discardQuestion(view.updates)}
            <Button size="sm" variant="danger" onClick={() => void run(() => CommandClient.conversion.discard(view.id))()}>
              Discard
            </Button>
            <Button size="sm" onClick={() => setConfirmingDiscard(false)}>
              Keep
            </Button>
          </span>
        ) : (
          <Button size="sm" variant="ghost" onClick={() => setConfirmingDiscard(true)} data-draft-discard="">
            Discard draft
          </Button>
        )}
        <Button size="sm" variant="default" disabled={!canApprove(view, approving)} onClick={() => void approve()} data-draft-approve="">
          {view.updates ? "Approve and update notebook" : "Approve and create notebook"}
        </Button>
      </div>
    </div>
  );
}
