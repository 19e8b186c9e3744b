// The dialog that shows what a checkpoint kept; its code loads the first time one is opened.
import { useEffect, useState } from "react";
import { CommandClient } from "../../frame/commands/commandClient";
import { Button, DialogBody, DialogFooter, DialogFrame } from "../../frame/controls";
import type { DialogFields } from "../../frame/dialogs/dialogRequest";
import { checkpointLabels, finishLabel, kindLabels, type ThoughtKind } from "../../frame/shared/vocabulary";
import { dateTimeLabel } from "../../frame/shared/format";
import { flushAll } from "../../frame/store/flushRegistry";
import { runGuarded } from "../../frame/ui/runGuarded";
import { toast } from "../../frame/ui/toast";
import { uiStore } from "../../frame/ui/uiStore";
import { ThoughtText } from "./ThoughtText";

export const kRestoredFieldsNotice = "Restored Next and State. What they replaced stays in Edit history.";

const kindLabel = (kind: string) => checkpointLabels[kind as keyof typeof checkpointLabels] ?? "Checkpoint";

interface SnapEntry {
  id: string;
  kind: string;
  body: string;
}

interface CheckpointData {
  kind: string;
  note: string | null;
  created_at: number;
  snapshot: {
    context: {
      title: string;
      finished: string | null;
      current_state?: string | null;
      next_action?: string | null;
      scratchpad?: string | null;
      outcome?: string | null;
    };
    entries_since_previous?: SnapEntry[];
  };
}

function Field({ label, text }: { label: string; text: string | null | undefined }) {
  if (!text) return null;
  return (
    <section className="mt-3">
      <h3 className="label">{label}</h3>
      <ThoughtText body={text} foldLines={null} />
    </section>
  );
}

export function CheckpointView({ id }: DialogFields<"view-checkpoint">) {
  const [data, setData] = useState<CheckpointData | null>(null);
  const [busy, setBusy] = useState(false);
  useEffect(() => {
    let live = true;
    CommandClient.checkpoint.get(id).then(
      (reply) => live && setData(reply as CheckpointData),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [id]);
  const close = () => uiStore.getState().closeDialog();
  const restore = async () => {
    setBusy(true);
    await flushAll();
    const done = await runGuarded(() => CommandClient.checkpoint.restoreFields(id, ["next_action", "current_state"]));
    setBusy(false);
    if (!done) return;
    toast.info(kRestoredFieldsNotice);
    close();
  };
  const snap = data?.snapshot.context;
  const title = data ? `${kindLabel(data.kind)} · ${dateTimeLabel(data.created_at)}` : "Checkpoint";
  const finish = finishLabel(snap?.finished)?.label;
  return (
    <DialogFrame
      open
      onOpenChange={(open) => !open && close()}
      title={title}
      description={snap ? [snap.title, finish].filter(Boolean).join(" · ") : undefined}
    >
      <DialogBody>
        {!data ? (
          <p>Loading…</p>
        ) : (
          <>
            {data.note && <p className="italic">“{data.note}”</p>}
            <Field label="Next" text={snap?.next_action} />
            <Field label="State" text={snap?.current_state} />
            {(data.snapshot.entries_since_previous ?? []).length > 0 && (
              <section className="mt-3">
                <h3 className="label">Notes since the checkpoint before</h3>
                <ul className="mt-1 space-y-1">
                  {data.snapshot.entries_since_previous!.map((e) => {
                    const Icon = kindLabels[e.kind as ThoughtKind]?.icon;
                    return (
                      <li key={e.id} className="flex gap-2">
                        {Icon && <Icon size={13} className="mt-1 shrink-0" />}
                        <ThoughtText body={e.body} foldLines={3} className="min-w-0" />
                      </li>
                    );
                  })}
                </ul>
              </section>
            )}
            <Field label="Scratchpad (from before notes became one stream)" text={snap?.scratchpad} />
            <Field label="Outcome" text={snap?.outcome} />
          </>
        )}
      </DialogBody>
      <DialogFooter>
        <span className="mr-auto text-xs text-muted-foreground">Your notes are never changed by a checkpoint.</span>
        <Button variant="ghost" onClick={close}>
          Close
        </Button>
        <Button disabled={!data || busy} onClick={() => void restore()}>
          Restore Next &amp; State
        </Button>
      </DialogFooter>
    </DialogFrame>
  );
}
