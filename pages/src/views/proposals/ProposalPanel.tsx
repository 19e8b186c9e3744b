// The panel of one proposal from an AI app: read it, arrange its notes, save it as a notebook,
// set it aside or bring it back, or delete it.
import { useCallback, useEffect, useRef, useState } from "react";
import { CommandClient } from "../../frame/commands/commandClient";
import { Button } from "../../frame/controls";
import { useDataStore } from "../../frame/store/dataStore";
import { errorText, toast } from "../../frame/ui/toast";
import { closePanel } from "../../frame/workspace/workspaceController";
import type { PanelViewProps } from "../../frame/workspace/panelRegistry";
import { DraftSectionCard } from "../conversion";
import { openNotebook } from "../notebookPickers";
import { Chip } from "./Chip";
import { isGenerationView, type GenerationView } from "./generationView";
import { proposalNoticesStore } from "./noticesStore";
import { revealContext } from "./pageProposals";
import {
  canApproveDraft,
  fromLine,
  isArchived,
  isReadOnly,
  kDeleteQuestion,
  kDeleted,
  kNewNotebookSaved,
  kNotebookUpdated,
  noteBoxText,
  shownTitle,
  toSaveLine,
  unopenableContextNotice,
} from "./panelRules";
import { proposalContextLabel, savedLabel } from "./proposalLists";
import { cardArrangement, proposalMoves, type MoveTarget } from "./proposalMoves";
import type { ProposalContext } from "./proposalTypes";

type Load = { view: GenerationView } | { failed: string } | null;

/** Marks the proposal seen (its reply is the first view), then reloads quietly on each change of the Knowledge stamp. */
function useProposalView(id: string) {
  const [load, setLoad] = useState<Load>(null);
  const stamp = useDataStore((s) => s.stamps.knowledge);
  const firstStamp = useRef(stamp);
  useEffect(() => {
    let live = true;
    setLoad(null);
    CommandClient.proposals
      .markSeen(id)
      .then((reply) => {
        if (live) setLoad(isGenerationView(reply) ? { view: reply } : { failed: "This proposal could not be read." });
      })
      .catch((error: unknown) => live && setLoad({ failed: errorText(error) }));
    return () => {
      live = false;
    };
  }, [id]);
  const loaded = load !== null && "view" in load;
  useEffect(() => {
    if (!loaded || stamp === firstStamp.current) return;
    let live = true;
    CommandClient.conversion
      .get(id)
      .then((reply) => live && isGenerationView(reply) && setLoad({ view: reply }))
      .catch(() => {});
    return () => {
      live = false;
    };
  }, [id, stamp, loaded]);
  const setView = useCallback((view: GenerationView) => setLoad({ view }), []);
  return { load, setView };
}

function DrawsOn({ contexts, origin }: { contexts: ProposalContext[]; origin: string }) {
  const open = (context: ProposalContext) => {
    const notice = unopenableContextNotice(context);
    if (notice) toast.info(notice);
    else revealContext(context.context_id);
  };
  return (
    <p className="flex flex-wrap items-center gap-x-1 text-[12.5px] text-muted-foreground">
      Draws on
      {contexts.map((c, i) => (
        <span key={c.context_id} className="inline-flex items-center">
          <button type="button" className="mor-link" data-draws-on={c.context_id} onClick={() => open(c)}>
            {proposalContextLabel(c)}
          </button>
          {c.context_id === origin && <span className="ml-1.5">(started here)</span>}
          {i < contexts.length - 1 && ","}
        </span>
      ))}
    </p>
  );
}

function Header({ view }: { view: GenerationView }) {
  const saved = savedLabel(view.status);
  const origin = view.proposal?.contexts.find((c) => c.role === "origin")?.context_id ?? "";
  return (
    <header className="flex flex-col gap-1">
      <div className="flex flex-wrap items-center gap-2">
        <h2 className="text-[15px] font-semibold">{shownTitle(view)}</h2>
        {saved && <Chip>{saved}</Chip>}
        {isArchived(view) && <Chip>Archived</Chip>}
      </div>
      <p className="text-[12.5px] text-muted-foreground">{fromLine(view)}</p>
      {view.proposal && <DrawsOn contexts={view.proposal.contexts} origin={origin} />}
    </header>
  );
}

interface FooterProps {
  view: GenerationView;
  busy: boolean;
  onBusy(run: () => Promise<unknown>): Promise<void>;
  onSave(): void;
  onDelete(): void;
  onLeave(): void;
}

function Footer({ view, busy, onBusy, onSave, onDelete, onLeave }: FooterProps) {
  const [confirming, setConfirming] = useState(false);
  const archived = isArchived(view);
  const waiting = view.status === "review" && !archived;
  const notebookId = view.proposal?.notebook_id ?? null;
  if (confirming)
    return (
      <footer className="flex flex-wrap items-center gap-2 border-t border-border pt-2" data-proposal-footer="confirm">
        <p className="min-w-0 flex-1 text-[12.5px]">{kDeleteQuestion}</p>
        <Button size="sm" variant="outline" disabled={busy} onClick={() => setConfirming(false)}>
          Keep it
        </Button>
        <Button size="sm" variant="danger" disabled={busy} onClick={onDelete}>
          Delete proposal
        </Button>
      </footer>
    );
  return (
    <footer className="flex flex-wrap items-center gap-2 border-t border-border pt-2" data-proposal-footer="normal">
      <span className="min-w-0 flex-1 text-[12.5px] text-muted-foreground">{waiting && toSaveLine(view)}</span>
      {archived ? (
        <Button size="sm" variant="outline" disabled={busy} onClick={() => void onBusy(() => CommandClient.proposals.archive(view.id, false))}>
          Bring it back
        </Button>
      ) : (
        <Button
          size="sm"
          variant="outline"
          disabled={busy}
          title="Put it away; it is kept, and you can bring it back"
          onClick={() => void onBusy(() => CommandClient.proposals.archive(view.id, true))}
        >
          Archive
        </Button>
      )}
      {notebookId && (
        <Button size="sm" variant="outline" onClick={() => openNotebook(notebookId)}>
          Open the notebook
        </Button>
      )}
      {waiting && (
        <>
          <Button size="sm" variant="ghost" disabled={busy} title="Remove this proposal; nothing is saved" onClick={() => setConfirming(true)}>
            Delete proposal
          </Button>
          <Button size="sm" variant="outline" disabled={busy} title="Close it; it stays in the contexts' Proposals" onClick={onLeave}>
            Leave for later
          </Button>
          <Button size="sm" variant="default" disabled={busy || !canApproveDraft(view)} onClick={onSave}>
            {view.updates ? "Save the changes to the notebook" : "Save as notebook"}
          </Button>
        </>
      )}
    </footer>
  );
}

export function ProposalPanel({ panel }: PanelViewProps) {
  const id = panel.subject?.id ?? "";
  const { load, setView } = useProposalView(id);
  const [busy, setBusy] = useState(false);
  const view = load && "view" in load ? load.view : null;

  useEffect(() => {
    if (view) proposalNoticesStore.getState().setTitle(id, shownTitle(view));
  }, [id, view]);

  // Archive, bring back and moves: the reply is the new view; a refusal is told and changes nothing.
  const withBusy = useCallback(
    async (run: () => Promise<unknown>) => {
      setBusy(true);
      try {
        const reply = await run();
        if (isGenerationView(reply)) setView(reply);
      } catch (error) {
        toast.error(errorText(error));
      } finally {
        setBusy(false);
      }
    },
    [setView],
  );

  const save = async (updates: boolean) => {
    setBusy(true);
    try {
      await CommandClient.conversion.approve(id);
      const reply = await CommandClient.conversion.get(id);
      if (isGenerationView(reply)) setView(reply);
      toast.info(updates ? kNotebookUpdated : kNewNotebookSaved);
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      setBusy(false);
    }
  };

  const remove = async () => {
    setBusy(true);
    try {
      await CommandClient.proposals.remove(id);
    } catch (error) {
      toast.error(errorText(error));
      setBusy(false);
      return;
    }
    toast.info(kDeleted);
    closePanel(panel.id);
    setBusy(false);
  };

  if (load === null) return <p className="p-4 text-[13px] text-muted-foreground">Loading…</p>;
  if ("failed" in load) return <p className="p-4 text-[13px] text-danger" data-proposal-failed="">{load.failed}</p>;
  const shown = load.view;
  const readOnly = isReadOnly(shown);
  const move = (sectionId: string, target: MoveTarget) =>
    void withBusy(() => CommandClient.proposals.move(sectionId, target.parent, target.index));

  return (
    <div className="flex h-full flex-col gap-3 overflow-y-auto p-4" data-proposal-panel={id} data-read-only={readOnly ? "" : undefined}>
      <Header view={shown} />
      <p className="rounded-md bg-muted px-3 py-2 text-[12.5px]" data-proposal-note="">
        {noteBoxText(shown)}
      </p>
      {shown.findings.map((f, i) => (
        <p key={i} className="text-[12.5px] text-warn" data-proposal-finding="">
          ⚠ {f.message}
        </p>
      ))}
      {shown.sections.length === 0 ? (
        <p className="text-[13px] text-muted-foreground">It holds no notes.</p>
      ) : (
        <ul className="flex flex-col gap-2">
          {shown.sections.map((section) => (
            <li key={section.id} data-proposal-section={section.id}>
              <DraftSectionCard
                section={section}
                onView={setView}
                updates={shown.updates}
                depth={section.depth}
                readOnly={readOnly}
                arrangement={
                  readOnly
                    ? undefined
                    : cardArrangement(busy ? {} : proposalMoves(shown.sections, section.id), (target) => move(section.id, target))
                }
              />
            </li>
          ))}
        </ul>
      )}
      <Footer
        view={shown}
        busy={busy}
        onBusy={withBusy}
        onSave={() => void save(shown.updates)}
        onDelete={() => void remove()}
        onLeave={() => closePanel(panel.id)}
      />
    </div>
  );
}
