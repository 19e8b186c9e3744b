-- 0024: a client may read every context whose AI is on, except the ones
-- left out for it. What the user had unticked under the old per-context
-- grants carries over as exclusions; removed clients are left alone.

CREATE TABLE ai_client_context_exclusions (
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

CREATE INDEX ai_client_context_exclusions_by_client ON ai_client_context_exclusions(client_id, created_at);
CREATE UNIQUE INDEX ai_client_context_exclusions_live ON ai_client_context_exclusions(client_id, context_id) WHERE revoked_at IS NULL;

CREATE TRIGGER ai_client_context_exclusions_immutable BEFORE UPDATE OF id, client_id, context_id, created_at, origin_kind, origin_identity ON ai_client_context_exclusions
BEGIN
  SELECT RAISE(ABORT, 'an exclusion is never changed, only lifted');
END;

CREATE TRIGGER ai_client_context_exclusions_lifted_final BEFORE UPDATE ON ai_client_context_exclusions
WHEN OLD.revoked_at IS NOT NULL
BEGIN
  SELECT RAISE(ABORT, 'a lifted exclusion stays lifted (a new one is a new row)');
END;

CREATE TRIGGER ai_client_context_exclusions_no_delete BEFORE DELETE ON ai_client_context_exclusions
BEGIN
  SELECT RAISE(ABORT, 'an exclusion is lifted, never deleted');
END;

-- A pair with a withdrawn grant and none in force was unticked by the user.
-- A pair that never had a grant becomes readable once its context's AI is on.
INSERT INTO ai_client_context_exclusions (id, client_id, context_id, created_at, origin_kind, origin_identity)
SELECT lower(hex(randomblob(16))), g.client_id, g.context_id, max(g.revoked_at),
       'user', 'migration 0024 (a grant you withdrew)'
FROM ai_client_context_grants AS g
JOIN ai_clients AS c ON c.id = g.client_id
WHERE c.revoked_at IS NULL
GROUP BY g.client_id, g.context_id
HAVING count(g.revoked_at) > 0 AND sum(g.revoked_at IS NULL) = 0;
