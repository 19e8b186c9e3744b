-- 0019: whether AI may be used for a context, its history, and the
-- destinations a context has agreed to send its material to. Off until the
-- user turns it on; each destination is agreed to by itself.

CREATE TABLE context_ai_policy (
  context_id TEXT NOT NULL PRIMARY KEY REFERENCES contexts(id),
  enabled INTEGER NOT NULL CHECK (enabled IN (0, 1)),
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  rev INTEGER NOT NULL DEFAULT 1,
  origin_kind TEXT NOT NULL DEFAULT 'user',
  origin_identity TEXT NOT NULL DEFAULT ''
) STRICT;

CREATE TRIGGER context_ai_policy_origin_immutable BEFORE UPDATE OF origin_kind, origin_identity ON context_ai_policy
BEGIN
  SELECT RAISE(ABORT, 'who created something is never changed');
END;

CREATE TRIGGER context_ai_policy_context_immutable BEFORE UPDATE OF context_id ON context_ai_policy
BEGIN
  SELECT RAISE(ABORT, 'a setting is never pointed somewhere else');
END;

CREATE TABLE context_ai_policy_history (
  id TEXT NOT NULL PRIMARY KEY,
  context_id TEXT NOT NULL REFERENCES contexts(id),
  enabled INTEGER NOT NULL CHECK (enabled IN (0, 1)),
  device_id TEXT NOT NULL,
  actor_kind TEXT NOT NULL DEFAULT 'user',
  actor_identity TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL
) STRICT;

CREATE INDEX context_ai_policy_history_by_context ON context_ai_policy_history(context_id, created_at);

CREATE TRIGGER context_ai_policy_history_no_update BEFORE UPDATE ON context_ai_policy_history
BEGIN
  SELECT RAISE(ABORT, 'history is append-only');
END;

CREATE TRIGGER context_ai_policy_history_no_delete BEFORE DELETE ON context_ai_policy_history
BEGIN
  SELECT RAISE(ABORT, 'history is append-only');
END;

CREATE TABLE context_ai_grants (
  id TEXT NOT NULL PRIMARY KEY,
  context_id TEXT NOT NULL REFERENCES contexts(id),
  connection_id TEXT NOT NULL CHECK (length(connection_id) > 0),
  provider TEXT NOT NULL CHECK (length(provider) > 0),
  endpoint TEXT NOT NULL CHECK (length(endpoint) > 0),
  endpoint_reach TEXT NOT NULL,
  reach TEXT NOT NULL,
  network_confirmed INTEGER NOT NULL DEFAULT 0 CHECK (network_confirmed IN (0, 1)),
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  rev INTEGER NOT NULL DEFAULT 1,
  origin_kind TEXT NOT NULL DEFAULT 'user',
  origin_identity TEXT NOT NULL DEFAULT '',
  revoked_at INTEGER,
  revoked_kind TEXT NOT NULL DEFAULT '',
  revoked_identity TEXT NOT NULL DEFAULT ''
) STRICT;

CREATE INDEX context_ai_grants_by_context ON context_ai_grants(context_id, created_at);
-- One agreement in force per destination.
CREATE UNIQUE INDEX context_ai_grants_live ON context_ai_grants(context_id, connection_id, provider, endpoint, reach) WHERE revoked_at IS NULL;

-- Plain http is accepted only for an address on this computer or the local
-- network, and the local network only once the user has confirmed it.
CREATE TRIGGER context_ai_grants_rules BEFORE INSERT ON context_ai_grants
BEGIN
  SELECT RAISE(ABORT, 'unknown reach')
  WHERE NEW.endpoint_reach NOT IN ('this_computer', 'local_network', 'remote')
     OR (NEW.reach <> NEW.endpoint_reach AND NEW.reach <> 'remote');
  SELECT RAISE(ABORT, 'a remote address must use https')
  WHERE substr(NEW.endpoint, 1, 8) <> 'https://'
    AND NOT (substr(NEW.endpoint, 1, 7) = 'http://' AND NEW.endpoint_reach IN ('this_computer', 'local_network'));
  SELECT RAISE(ABORT, 'an address on the local network needs your confirmation')
  WHERE NEW.endpoint_reach = 'local_network' AND NEW.network_confirmed IS NOT 1;
END;

CREATE TRIGGER context_ai_grants_agreed_immutable BEFORE UPDATE OF id, context_id, connection_id, provider, endpoint, endpoint_reach, reach, network_confirmed, created_at, origin_kind, origin_identity ON context_ai_grants
BEGIN
  SELECT RAISE(ABORT, 'what was agreed to is never changed');
END;

CREATE TRIGGER context_ai_grants_revoked_final BEFORE UPDATE ON context_ai_grants
WHEN OLD.revoked_at IS NOT NULL
BEGIN
  SELECT RAISE(ABORT, 'a withdrawn permission is never changed or restored');
END;

CREATE TRIGGER context_ai_grants_no_delete BEFORE DELETE ON context_ai_grants
BEGIN
  SELECT RAISE(ABORT, 'permissions are never erased');
END;
