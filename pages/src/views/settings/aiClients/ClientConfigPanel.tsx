// The configuration of one client, with its secret token, for copying into the AI app.
import { Button } from "../../../frame/controls/Button";
import { CopyIcon } from "../../../frame/shared/icons";
import type { Toaster } from "../../../frame/ui/toast";
import type { ClientConfig } from "./aiClientTypes";

/** The command that builds the relay program in this repository. */
export const kRelayBuildCommand = "cmake --build build --target mor-mcp";

export interface ClientConfigPanelProps {
  config: ClientConfig;
  onClose(): void;
  toaster: Toaster;
  copy?: (text: string) => Promise<void>;
}

/** The web view's clipboard. */
const writeClipboard = (text: string) => navigator.clipboard.writeText(text);

export function ClientConfigPanel({ config, onClose, toaster, copy = writeClipboard }: ClientConfigPanelProps) {
  const copyJson = () =>
    copy(config.json).then(
      () => toaster.info("Copied. Paste it into your MCP client’s configuration."),
      () => toaster.error("Could not copy: select the text and copy it."),
    );
  return (
    <div
      data-mcp-config={config.client.id}
      className="mt-3 rounded-md border border-accent/30 bg-accent/10 p-3 text-[12.5px] leading-relaxed text-foreground"
    >
      <p>
        Add this to <b>{config.client.name}</b>’s MCP configuration (in that app’s settings, then restart it). It
        contains this client’s secret token: keep it there and nowhere else. You can show it again here, or remove the
        client to make it useless.
      </p>
      {!config.command_found && (
        <p data-mcp-no-shim className="mt-2 text-warn">
          mor-mcp was not found beside this app ({config.command}). Build it with{" "}
          <span className="font-mono">{kRelayBuildCommand}</span>, or use an installed version.
        </p>
      )}
      <pre
        data-mcp-json
        className="mt-2 max-h-48 select-text overflow-auto rounded border border-border bg-surface p-2 font-mono text-[12px]"
      >
        {config.json}
      </pre>
      <div className="mt-2 flex gap-2">
        <Button size="sm" variant="default" onClick={() => void copyJson()}>
          <CopyIcon size={14} />
          Copy
        </Button>
        <Button size="sm" variant="ghost" data-mcp-config-close onClick={onClose}>
          Hide
        </Button>
      </div>
    </div>
  );
}
