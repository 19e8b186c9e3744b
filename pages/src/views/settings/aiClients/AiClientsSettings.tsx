// The "AI clients (MCP)" section: register AI apps, copy each one's
// configuration, choose what it may do and read, remove it, see what it read.
// These commands announce no change, so the section keeps itself current from
// their replies.
import { useCallback, useEffect, useMemo, useState } from "react";
import { CommandClient } from "../../../frame/commands/commandClient";
import { Button } from "../../../frame/controls/Button";
import { Input } from "../../../frame/controls/Input";
import { errorText, toast, type Toaster } from "../../../frame/ui/toast";
import { SettingsSection } from "../SettingsSection";
import { AiClientCard } from "./AiClientCard";
import type { AiClient, ClientConfig } from "./aiClientTypes";
import { checkClientName } from "./aiClientText";
import type { ClientCommands } from "./clientCommands";
import { ClientConfigPanel } from "./ClientConfigPanel";

interface ContextTitle {
  id: string;
  title: string;
  archived_at?: number | null;
}

export interface AiClientsSettingsProps {
  commands?: ClientCommands;
  toaster?: Toaster;
  copy?: (text: string) => Promise<void>;
}

function Explanation() {
  return (
    <p className="text-[12px] leading-relaxed text-muted-foreground">
      An AI app on this computer that speaks MCP can <b>read</b> every context whose <b>AI</b> is on (turn it on or off
      in the context’s ⋯ menu): its fields, its thoughts, and notebook notes drawn only from such contexts. Untick a
      context below to leave it out for one app. It cannot change anything. It reaches this app through a small program
      on this computer, never over the network, and only while this app is running. What it reads goes to that app’s
      own AI provider and cannot be recalled. With a context’s AI off, no app reads it. Whether an app may{" "}
      <i>propose</i> notes, and whether an AI provider may receive a context, are separate settings.
    </p>
  );
}

export function AiClientsSettings({ commands = CommandClient, toaster = toast, copy }: AiClientsSettingsProps) {
  const [clients, setClients] = useState<AiClient[] | null>(null);
  const [contexts, setContexts] = useState<ContextTitle[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [name, setName] = useState("");
  // The one configuration shown; it holds a token, so it lives here and nowhere else.
  const [config, setConfig] = useState<ClientConfig | null>(null);

  const load = useCallback(async () => {
    try {
      setClients((await commands.mcp.clients()) as AiClient[]);
      const listed = (await commands.context.list({})) as ContextTitle[];
      setContexts(listed.filter((c) => c.archived_at === null || c.archived_at === undefined));
    } catch (e) {
      setError(errorText(e));
    }
  }, [commands]);

  useEffect(() => {
    void load();
  }, [load]);

  const titles = useMemo(() => new Map(contexts.map((c) => [c.id, c.title])), [contexts]);
  const titleOf = useCallback((id: string) => titles.get(id), [titles]);

  const add = async () => {
    const refusal = checkClientName(name);
    if (refusal !== null) {
      toaster.error(refusal);
      return;
    }
    try {
      const added = (await commands.mcp.add(name.trim())) as ClientConfig;
      setConfig(added);
      setName("");
      setClients((list) => [added.client, ...(list ?? []).filter((c) => c.id !== added.client.id)]);
    } catch (e) {
      toaster.error(errorText(e));
    }
  };
  const replace = (client: AiClient) => setClients((list) => (list ?? []).map((c) => (c.id === client.id ? client : c)));

  return (
    <SettingsSection title="AI clients (MCP)" data-section="ai-clients" data-setting-mcp="">
      <Explanation />
      {error !== null && <p className="mt-2 text-[12px] text-danger">{error}</p>}
      <div className="mt-3 flex items-center gap-2">
        <Input
          data-mcp-name
          aria-label="Client name"
          placeholder="Client name, e.g. “My AI app on this PC”"
          className="h-7 flex-1 text-[12.5px]"
          value={name}
          onChange={(e) => setName(e.currentTarget.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter") void add();
          }}
        />
        <Button size="sm" variant="outline" data-mcp-add onClick={() => void add()}>
          Add client
        </Button>
      </div>
      {config && <ClientConfigPanel config={config} onClose={() => setConfig(null)} toaster={toaster} copy={copy} />}
      {(clients ?? [])
        .filter((c) => c.revoked_at === null)
        .map((c) => (
          <AiClientCard
            key={c.id}
            client={c}
            titleOf={titleOf}
            onChange={replace}
            onShow={setConfig}
            onRemoved={() => void load()}
            commands={commands}
            toaster={toaster}
          />
        ))}
    </SettingsSection>
  );
}
