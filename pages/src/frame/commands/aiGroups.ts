// AI connections, conversions, proposals and MCP access.
import { invokeCommand as call } from "./invokeCommand";

type Id = string;

export const ai = {
  settings: () => call("ai_settings_get"),
  saveConnection: (input: unknown) => call("ai_connection_save", { input }),
  deleteConnection: (id: Id) => call("ai_connection_delete", { id }),
  setKey: (connectionId: Id, key: string, confirmUnencryptedNetwork: boolean) =>
    call("ai_key_set", { connection_id: connectionId, key, confirm_unencrypted_network: confirmUnencryptedNetwork }),
  removeKey: (connectionId: Id) => call("ai_key_remove", { connection_id: connectionId }),
  setLimits: (inputCap: number | null, outputCap: number | null) =>
    call("ai_limits_set", { input_cap: inputCap, output_cap: outputCap }),
  models: (connectionId: Id) => call("ai_models", { connection_id: connectionId }),
  setting: (contextId: Id) => call("ai_setting", { context_id: contextId }),
  setEnabled: (contextId: Id, enabled: boolean) => call("ai_set_enabled", { context_id: contextId, enabled }),
  allow: (contextId: Id, connectionId: Id, confirmLocalNetwork: boolean) =>
    call("ai_destination_allow", {
      context_id: contextId,
      connection_id: connectionId,
      confirm_local_network: confirmLocalNetwork,
    }),
  revoke: (grantId: Id) => call("ai_destination_revoke", { grant_id: grantId }),
};

export const conversion = {
  preview: (options: unknown, connectionId: Id) =>
    call("ai_conversion_preview", { options, connection_id: connectionId }),
  start: (options: unknown, connectionId: Id) => call("ai_conversion_start", { options, connection_id: connectionId }),
  get: (id: Id) => call("ai_conversion_get", { id }),
  list: (all = false) => call("ai_conversion_list", { all }),
  stop: (id: Id) => call("ai_conversion_stop", { id }),
  resumeQuestions: (id: Id) => call("ai_conversion_resume_questions", { id }),
  resume: (id: Id, answers: unknown) => call("ai_conversion_resume", { id, answers }),
  editSection: (edit: unknown) => call("ai_conversion_draft_edit", { edit }),
  rename: (id: Id, title?: string | null) => call("ai_conversion_draft_title", { id, title: title ?? null }),
  approve: (id: Id) => call("ai_conversion_approve", { id }),
  discard: (id: Id) => call("ai_conversion_discard", { id }),
};

export const proposals = {
  list: (contextId: Id, includeArchived = false) =>
    call("proposal_list", { context_id: contextId, include_archived: includeArchived }),
  notices: () => call("proposal_notices"),
  unreadCounts: () => call("proposal_unread_counts"),
  markSeen: (id: Id) => call("proposal_mark_seen", { id }),
  archive: (id: Id, archived: boolean) => call("proposal_archive", { id, archived }),
  remove: (id: Id) => call("proposal_delete", { id }),
  move: (sectionId: Id, parent: Id | null, index: number) =>
    call("proposal_move", { section_id: sectionId, parent, index }),
};

export const mcp = {
  clients: () => call("mcp_clients"),
  add: (name: string) => call("mcp_client_add", { name }),
  config: (id: Id) => call("mcp_client_config", { id }),
  remove: (id: Id) => call("mcp_client_remove", { id }),
  allowProposals: (id: Id, allowed: boolean) => call("mcp_client_allow_proposals", { id, allowed }),
  include: (clientId: Id, contextId: Id) => call("mcp_context_include", { client_id: clientId, context_id: contextId }),
  exclude: (clientId: Id, contextId: Id) => call("mcp_context_exclude", { client_id: clientId, context_id: contextId }),
  log: (clientId: Id | null = null, limit = 200) => call("mcp_access_log", { client_id: clientId, limit }),
};
