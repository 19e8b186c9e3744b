// One registered client: its configuration, removal, proposals, contexts and access log.
import { useState } from "react";
import { Button } from "../../../frame/controls/Button";
import { RefreshIcon } from "../../../frame/shared/icons";
import { errorText, type Toaster } from "../../../frame/ui/toast";
import { AccessLogList } from "./AccessLogList";
import type { AccessLogEntry, AiClient, ClientConfig } from "./aiClientTypes";
import { clientSummary } from "./aiClientText";
import type { ClientCommands } from "./clientCommands";
import { ClientContextRow } from "./ClientContextRow";

/** The access log's length a card shows. */
export const kCardLogLimit = 100;

export interface AiClientCardProps {
  client: AiClient;
  titleOf(id: string): string | undefined;
  onChange(client: AiClient): void;
  onShow(config: ClientConfig): void;
  onRemoved(): void;
  commands: ClientCommands;
  toaster: Toaster;
}

function ProposalConfirmation({ name, onAllow, onCancel }: { name: string; onAllow(): void; onCancel(): void }) {
  return (
    <div data-mcp-propose-confirm className="mt-2 rounded-md border border-warn/40 bg-warn/10 p-2.5 text-foreground">
      <p>
        Let {name} propose notes? Its proposals appear as drafts in Knowledge → Notebooks, citing what it read. Nothing
        is written until you approve a draft; you can edit or leave out any part, and notes you wrote are never
        replaced. It can propose changes only to a notebook it can read entirely.
      </p>
      <div className="mt-2 flex gap-2">
        <Button size="sm" variant="default" data-mcp-propose-yes onClick={onAllow}>
          Allow
        </Button>
        <Button size="sm" variant="ghost" onClick={onCancel}>
          Cancel
        </Button>
      </div>
    </div>
  );
}

export function AiClientCard({ client, titleOf, onChange, onShow, onRemoved, commands, toaster }: AiClientCardProps) {
  const [proposing, setProposing] = useState(false);
  const [removing, setRemoving] = useState(false);
  const [log, setLog] = useState<AccessLogEntry[] | null>(null);

  // Runs a command; its failure is an error toast and changes nothing here.
  const attempt = async <T,>(run: () => Promise<unknown>, then: (reply: T) => void) => {
    try {
      then((await run()) as T);
    } catch (e) {
      toaster.error(errorText(e));
    }
  };
  const replace = (run: () => Promise<unknown>) => void attempt<AiClient>(run, onChange);
  const allow = (allowed: boolean) => replace(() => commands.mcp.allowProposals(client.id, allowed));

  return (
    <div data-mcp-client={client.id} className="mt-3 rounded-md border border-border p-3 text-[12.5px]">
      <div className="flex flex-wrap items-center gap-2">
        <span className="min-w-0 flex-1 truncate font-medium text-foreground">{client.name}</span>
        <Button
          size="sm"
          variant="ghost"
          data-mcp-show-config
          onClick={() => void attempt<ClientConfig>(() => commands.mcp.config(client.id), onShow)}
        >
          Show configuration
        </Button>
        {removing ? (
          <span data-mcp-removing className="flex items-center gap-2 text-foreground">
            Remove it? It can read nothing from then on.
            <Button
              size="sm"
              variant="outline"
              data-mcp-remove-confirm
              onClick={() => void attempt(() => commands.mcp.remove(client.id), onRemoved)}
            >
              Remove
            </Button>
            <Button size="sm" variant="ghost" onClick={() => setRemoving(false)}>
              Keep
            </Button>
          </span>
        ) : (
          <Button size="sm" variant="ghost" data-mcp-remove onClick={() => setRemoving(true)}>
            Remove client
          </Button>
        )}
      </div>
      <p data-mcp-summary className="mt-1 text-muted-foreground">
        {clientSummary(client)}
      </p>
      <label className="mt-2 flex items-center gap-2 text-foreground">
        <input
          type="checkbox"
          className="accent-accent"
          data-mcp-propose
          checked={client.may_propose}
          onChange={(e) => {
            // Ticking asks first; unticking takes effect at once.
            if (e.currentTarget.checked) setProposing(true);
            else allow(false);
          }}
        />
        <span>
          May propose notes{" "}
          <span className="text-muted-foreground">(each proposal waits for your review in Knowledge → Notebooks)</span>
        </span>
      </label>
      {proposing && (
        <ProposalConfirmation
          name={client.name}
          onAllow={() => {
            setProposing(false);
            allow(true);
          }}
          onCancel={() => setProposing(false)}
        />
      )}
      <p className="mt-2 text-muted-foreground">Contexts it may read</p>
      {client.contexts.length === 0 ? (
        <p data-mcp-no-contexts className="text-muted-foreground">
          You have no contexts yet.
        </p>
      ) : (
        <ul className="mt-1 max-h-40 overflow-auto">
          {client.contexts.map((c) => (
            <ClientContextRow
              key={c.context_id}
              context={c}
              onChoose={(readable) =>
                replace(() =>
                  readable
                    ? commands.mcp.include(client.id, c.context_id)
                    : commands.mcp.exclude(client.id, c.context_id),
                )
              }
            />
          ))}
        </ul>
      )}
      <button
        type="button"
        data-mcp-log-load
        className="mt-2 inline-flex items-center gap-1 text-[12px] text-muted-foreground hover:text-foreground"
        onClick={() =>
          void attempt<AccessLogEntry[]>(() => commands.mcp.log(client.id, kCardLogLimit), setLog)
        }
      >
        <RefreshIcon size={12} />
        {log ? "Refresh what it read" : "Show what it read"}
      </button>
      {log && <AccessLogList entries={log} titleOf={titleOf} />}
    </div>
  );
}
