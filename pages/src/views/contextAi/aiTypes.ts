// What the AI commands answer, as the pages read it.

export type Reach = "this_computer" | "local_network" | "remote";

export interface KeyView {
  endpoint: string;
  unencrypted_network: boolean;
}

export interface ConnectionView {
  id: string;
  kind: string;
  name: string;
  address: string;
  confirmed_address: string;
  model: string;
  context_tokens: number | null;
  max_output: number | null;
  problem: string | null;
  endpoint: string;
  reach: Reach | null;
  key: KeyView | null;
  key_error: string | null;
}

export interface ProviderView {
  kind: string;
  name: string;
  address: string;
  editable_address: boolean;
  needs_key: boolean;
  assumed_context: number;
}

export interface AiSettingsView {
  connections: ConnectionView[];
  providers: ProviderView[];
  input_cap: number;
  output_cap: number;
}

export interface ModelInfo {
  id: string;
  name: string;
  context_tokens: number | null;
  max_output: number | null;
}

export interface AiGrant {
  id: string;
  context_id: string;
  connection_id: string;
  provider: string;
  endpoint: string;
  endpoint_reach: Reach;
  reach: Reach;
  network_confirmed: boolean;
  allowed_at: number;
  revoked_at: number | null;
}

export interface AiSetting {
  context_id: string;
  enabled: boolean;
  updated_at: number | null;
  destinations: AiGrant[];
}
