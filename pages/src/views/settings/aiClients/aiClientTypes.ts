// What the AI-client commands answer, as the section reads it.

export interface ClientContext {
  context_id: string;
  context_title: string;
  ai_enabled: boolean;
  excluded: boolean;
}

export interface AiClient {
  id: string;
  name: string;
  created_at: number;
  revoked_at: number | null;
  may_propose: boolean;
  contexts: ClientContext[];
}

/** A client's configuration with its secret token: kept only by the panel that shows it. */
export interface ClientConfig {
  client: AiClient;
  command: string;
  command_found: boolean;
  pipe: string;
  token: string;
  json: string;
}

export interface AccessLogEntry {
  id: string;
  client_id: string;
  client_name: string;
  tool: string;
  subjects: string[];
  outcome: "ok" | "refused" | string;
  at: number;
}
