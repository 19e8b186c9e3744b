-- 0022: AI applications registered for local MCP access, the contexts ticked
-- for each, and a log of every call they make. Tokens live in the
-- credential store, never here.

CREATE TABLE ai_clients (
  id TEXT NOT NULL PRIMARY KEY,
  name TEXT NOT NULL CHECK (length(name) BETWEEN 1 AND 80),
  kind TEXT NOT NULL DEFAULT 'mcp',
  may_propose INTEGER NOT NULL DEFAULT 0 CHECK (may_propose IN (0, 1)),
  created_at INTEGER NOT NULL,
  revoked_at INTEGER,
  origin_kind TEXT NOT NULL DEFAULT 'user',
  origin_identity TEXT NOT NULL DEFAULT ''
) STRICT;

CREATE TRIGGER ai_clients_written_immutable BEFORE UPDATE OF id, name, kind, created_at, origin_kind, origin_identity ON ai_clients
BEGIN
  SELECT RAISE(ABORT, 'a registered client is never changed, only removed');
END;

CREATE TRIGGER ai_clients_removed_final BEFORE UPDATE ON ai_clients
WHEN OLD.revoked_at IS NOT NULL
BEGIN
  SELECT RAISE(ABORT, 'a removed client stays removed');
END;

CREATE TRIGGER ai_clients_no_delete BEFORE DELETE ON ai_clients
BEGIN
  SELECT RAISE(ABORT, 'a client is removed, never deleted');
END;

CREATE TABLE ai_client_context_grants (
  id TEXT NOT NULL PRIMARY KEY,
  client_id TEXT NOT NULL REFERENCES ai_clients(id),
  context_id TEXT NOT NULL REFERENCES contexts(id),
  created_at INTEGER NOT NULL,
  origin_kind TEXT NOT NULL DEFAULT 'user',
  origin_identity TEXT NOT NULL DEFAULT '',
  revoked_at INTEGER,
  revoked_kind TEXT NOT NULL DEFAULT '',
  revoked_identity TEXT NOT NULL DEFAULT ''
) STRICT;

CREATE INDEX ai_client_context_grants_by_client ON ai_client_context_grants(client_id, created_at);
CREATE UNIQUE INDEX ai_client_context_grants_live ON ai_client_context_grants(client_id, context_id) WHERE revoked_at IS NULL;

CREATE TRIGGER ai_client_context_grants_immutable BEFORE UPDATE OF id, client_id, context_id, created_at, origin_kind, origin_identity ON ai_client_context_grants
BEGIN
  SELECT RAISE(ABORT, 'a grant is never changed, only withdrawn');
END;

CREATE TRIGGER ai_client_context_grants_withdrawn_final BEFORE UPDATE ON ai_client_context_grants
WHEN OLD.revoked_at IS NOT NULL
BEGIN
  SELECT RAISE(ABORT, 'a withdrawn grant stays withdrawn');
END;

CREATE TRIGGER ai_client_context_grants_no_delete BEFORE DELETE ON ai_client_context_grants
BEGIN
  SELECT RAISE(ABORT, 'a grant is withdrawn, never deleted');
END;

-- No foreign key on the client: the log keeps whatever called.
CREATE TABLE ai_client_access_log (
  id TEXT NOT NULL PRIMARY KEY,
  client_id TEXT NOT NULL,
  tool TEXT NOT NULL,
  subjects TEXT NOT NULL DEFAULT '[]',
  outcome TEXT NOT NULL DEFAULT 'ok',
  at INTEGER NOT NULL
) STRICT;

CREATE INDEX ai_client_access_log_by_time ON ai_client_access_log(at);
CREATE INDEX ai_client_access_log_by_client ON ai_client_access_log(client_id, at);

CREATE TRIGGER ai_client_access_log_no_update BEFORE UPDATE ON ai_client_access_log
BEGIN
  SELECT RAISE(ABORT, 'the access log is append-only');
END;

CREATE TRIGGER ai_client_access_log_no_delete BEFORE DELETE ON ai_client_access_log
BEGIN
  SELECT RAISE(ABORT, 'the access log is append-only');
END;
