// Connections, settings and previews as the AI and conversion commands answer with them, for tests.
import type { AiSetting, ConnectionView } from "../contextAi";
import type { ConversionPreview } from "./previewTypes";

export function connection(id: string, over: Partial<ConnectionView> = {}): ConnectionView {
  return {
    id,
    kind: "anthropic",
    name: `Link ${id}`,
    address: "",
    confirmed_address: "",
    model: "scribe-2",
    context_tokens: null,
    max_output: null,
    problem: null,
    endpoint: `http://127.0.0.1:9/${id}`,
    reach: "this_computer",
    key: { endpoint: `http://127.0.0.1:9/${id}`, unencrypted_network: false },
    key_error: null,
    ...over,
  };
}

export function setting(contextId: string, enabled: boolean, allowed: ConnectionView[] = []): AiSetting {
  return {
    context_id: contextId,
    enabled,
    updated_at: 1,
    destinations: allowed.map((c) => ({
      id: `grant-${c.id}`,
      context_id: contextId,
      connection_id: c.id,
      provider: c.kind,
      endpoint: c.endpoint,
      endpoint_reach: c.reach ?? "remote",
      reach: c.reach ?? "remote",
      network_confirmed: false,
      allowed_at: 1,
      revoked_at: null,
    })),
  };
}

export function preview(over: Partial<ConversionPreview> = {}): ConversionPreview {
  return {
    context_id: "c1",
    context_title: "Kiln schedule",
    connection_id: "k1",
    provider: "anthropic",
    endpoint: "http://127.0.0.1:9/k1",
    reach: "this_computer",
    model: "scribe-2",
    budget_tokens: 100000,
    output_tokens: 4000,
    thoughts: 3,
    answers: 1,
    notes: 0,
    references: 1,
    questions: [],
    contexts: [{ context_id: "c1", title: "Kiln schedule", standing: "converted" }],
    notebooks: [],
    left_out: [],
    estimated_tokens: 1234,
    hierarchical: false,
    requests: 1,
    unanswered: 0,
    ready: true,
    branches: [],
    target: null,
    changed_since: null,
    ...over,
  };
}
