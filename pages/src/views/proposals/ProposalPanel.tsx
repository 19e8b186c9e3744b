// The panel of one proposal from an AI app: read it, arrange its notes, save it as a notebook,
// set it aside or bring it back, or delete it.
import { useCallback, useEffect, useRef, useState } from "react";
import { CommandClient } from "../../frame/commands/commandClient";
import { useDataStore } from "../../frame/store/dataStore";
import { errorText, toast } from "../../frame/ui/toast";
import { closePanel } from "../../frame/workspace/workspaceController";
import type { PanelViewProps } from "../../frame/workspace/panelRegistry";
import { isGenerationView, type GenerationView } from "./generationView";
import { proposalNoticesStore } from "./noticesStore";
import { kDeleted, kNewNotebookSaved, kNotebookUpdated, shownTitle } from "./panelRules";
import { ProposalContent } from "./ProposalContent";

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
  return (
    <ProposalContent
      view={load.view}
      busy={busy}
      setView={setView}
      withBusy={withBusy}
      onSave={() => void save(load.view.updates)}
      onDelete={() => void remove()}
      onLeave={() => closePanel(panel.id)}
    />
  );
}
