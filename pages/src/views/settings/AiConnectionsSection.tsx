// "AI connections": the places this computer may send AI requests to, their keys and models,
// and the two token limits shared by all of them.
import { useCallback, useEffect, useState } from "react";
import { Button } from "../../frame/controls";
import { CommandClient } from "../../frame/commands/commandClient";
import { needsConfirmation } from "../../frame/commands/pageCommandError";
import { errorText, toast } from "../../frame/ui/toast";
import { aiSettingsStore, type AiSettingsView } from "../contextAi";
import { AiLimitsEditor } from "./AiLimitsEditor";
import type { ApplyChange } from "./aiSettingsModel";
import { ConnectionEditor } from "./ConnectionEditor";
import { SettingsSection } from "./SettingsSection";

export function AiConnectionsSection() {
  const [view, setView] = useState<AiSettingsView | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);

  const keep = useCallback((next: AiSettingsView) => {
    setView(next);
    aiSettingsStore.getState().setAiSettings(next);
  }, []);

  useEffect(() => {
    CommandClient.ai.settings().then(
      (next) => keep(next as AiSettingsView),
      (error: unknown) => setLoadError(errorText(error)),
    );
  }, [keep]);

  const apply: ApplyChange = useCallback(
    async (call, onConfirm) => {
      try {
        keep((await call()) as AiSettingsView);
        return true;
      } catch (error) {
        if (onConfirm && needsConfirmation(error)) onConfirm(errorText(error));
        else toast.error(errorText(error));
        return false;
      }
    },
    [keep],
  );

  return (
    <SettingsSection title="AI connections" data-section="ai-connections">
      <p className="text-[12.5px] text-muted-foreground">
        A connection is a place this computer may send AI requests to. Notes go to it only from a context where AI is on and
        you have allowed that connection. A provider bills requests to your key. The key is kept in your system’s credential
        store, never in your notes, settings, backups or exports.
      </p>
      {loadError !== null && <p className="mt-2 text-[12.5px] text-danger">{loadError}</p>}
      {view && (
        <>
          <div className="mt-3 space-y-3">
            {view.connections.map((connection) => (
              <ConnectionEditor
                key={connection.id}
                view={connection}
                provider={view.providers.find((p) => p.kind === connection.kind)}
                apply={apply}
              />
            ))}
          </div>
          <div className="mt-3 flex flex-wrap gap-2">
            {view.providers.map((provider) => (
              <Button
                key={provider.kind}
                size="sm"
                onClick={() =>
                  void apply(() =>
                    CommandClient.ai.saveConnection({
                      kind: provider.kind,
                      name: provider.name,
                      ...(provider.editable_address ? { address: provider.address } : {}),
                    }),
                  )
                }
              >
                Add {provider.name} connection
              </Button>
            ))}
          </div>
          <AiLimitsEditor
            key={`${view.input_cap}:${view.output_cap}`}
            inputCap={view.input_cap}
            outputCap={view.output_cap}
            apply={apply}
          />
        </>
      )}
    </SettingsSection>
  );
}
