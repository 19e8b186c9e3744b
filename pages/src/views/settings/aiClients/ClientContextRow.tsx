// One context of one client: whether the client may read it, and why not.
import type { ClientContext } from "./aiClientTypes";
import { clientContextState } from "./aiClientText";

export interface ClientContextRowProps {
  context: ClientContext;
  onChoose(readable: boolean): void;
}

function StateLabel({ context }: { context: ClientContext }) {
  const state = clientContextState(context);
  if (state === "ai_off")
    return (
      <span data-mcp-state-label className="shrink-0">
        · AI is off{context.excluded ? " (and left out for this app)" : ""}: turn it on in the context’s ⋯ menu
      </span>
    );
  if (state === "excluded")
    return (
      <span data-mcp-state-label className="shrink-0 text-warn">
        · left out for this app
      </span>
    );
  return null;
}

export function ClientContextRow({ context, onChoose }: ClientContextRowProps) {
  const state = clientContextState(context);
  return (
    <li>
      <label className={`flex items-center gap-2 py-0.5 ${state === "ai_off" ? "text-muted-foreground" : "text-foreground"}`}>
        <input
          type="checkbox"
          className="accent-accent"
          data-mcp-context={context.context_id}
          data-mcp-state={state}
          checked={state === "available"}
          disabled={state === "ai_off"}
          onChange={(e) => onChoose(e.currentTarget.checked)}
        />
        <span className="min-w-0 truncate">{context.context_title}</span>
        <StateLabel context={context} />
      </label>
    </li>
  );
}
