// Turning AI on or off for one context, after saying in plain words what that allows: which
// registered AI apps read the context, and that no AI provider receives it by this switch alone.
import { useEffect, useState } from "react";
import { Button, DialogBody, DialogFrame } from "../../frame/controls";
import { ClosingFooter, closeDialog } from "../../frame/controls/closingFooter";
import { CommandClient } from "../../frame/commands/commandClient";
import type { DialogFields } from "../../frame/dialogs/dialogRequest";
import { errorText, toast } from "../../frame/ui/toast";
import { aiSettingsStore, loadContextAiSetting, useAiSettings } from "./aiSettingsStore";
import type { AiSetting } from "./aiTypes";
import {
  clientReaders,
  contextAiTitle,
  kOffWithdrawsText,
  offReadersText,
  onReadersText,
  type AiClientView,
} from "./contextAiTexts";

export function ContextAiDialog({ contextId, title }: DialogFields<"context-ai">) {
  const setting = useAiSettings((s) => s.contexts[contextId] as AiSetting | undefined);
  const [loaded, setLoaded] = useState(false);
  const [clients, setClients] = useState<AiClientView[] | null>(null);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let live = true;
    setLoaded(false);
    setClients(null);
    void loadContextAiSetting(contextId).then((got) => live && setLoaded(got !== null));
    // Until the AI apps' list can be had, a failure counts as no apps.
    CommandClient.mcp.clients().then(
      (list) => live && setClients(Array.isArray(list) ? (list as AiClientView[]) : []),
      () => live && setClients([]),
    );
    return () => {
      live = false;
    };
  }, [contextId]);

  const enabled = setting?.enabled ?? false;
  const ready = loaded && clients !== null;
  const readers = clientReaders(clients ?? [], contextId);

  const apply = async () => {
    setBusy(true);
    try {
      const next = (await CommandClient.ai.setEnabled(contextId, !enabled)) as AiSetting;
      aiSettingsStore.getState().putContextAiSetting(next);
      toast.info(next.enabled ? "AI is on for this context." : "AI is off for this context. No app can read it now.");
      closeDialog();
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      setBusy(false);
    }
  };

  return (
    <DialogFrame open onOpenChange={(open) => !open && closeDialog()} title={contextAiTitle(enabled)} description={title}>
      <DialogBody>
        {!ready ? (
          <p className="text-[13px] text-muted-foreground">Loading…</p>
        ) : enabled ? (
          <div className="space-y-2 text-[13px] text-muted-foreground">
            <p>{onReadersText(readers)}</p>
            <p>{kOffWithdrawsText}</p>
          </div>
        ) : (
          <div className="space-y-2 text-[13px] text-muted-foreground">
            <p>{offReadersText(readers)}</p>
            <p>
              This does <strong className="text-foreground">not</strong> allow an AI provider (Anthropic, OpenAI…) to receive it,
              and it does <strong className="text-foreground">not</strong> let any app propose notes: those are separate
              settings.
            </p>
          </div>
        )}
      </DialogBody>
      <ClosingFooter>
        {ready && (
          <Button variant="default" disabled={busy} onClick={() => void apply()}>
            {enabled ? "Turn AI off" : "Turn AI on"}
          </Button>
        )}
      </ClosingFooter>
    </DialogFrame>
  );
}
