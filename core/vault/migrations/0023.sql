-- 0023: proposals sent by AI applications: read and set-aside marks, the
-- client's own request id, the contexts each proposal draws on, and where the
-- user placed a section. A decided generation may still be marked read or
-- set aside, so its freeze rule is made again to spare those columns.

DROP TRIGGER exploration_generations_decided_final;

ALTER TABLE exploration_generations ADD COLUMN seen_at INTEGER;
ALTER TABLE exploration_generations ADD COLUMN archived_at INTEGER;
ALTER TABLE exploration_generations ADD COLUMN request_id TEXT;
ALTER TABLE exploration_generations ADD COLUMN content_hash TEXT;

ALTER TABLE exploration_note_proposals ADD COLUMN placed INTEGER NOT NULL DEFAULT 0;
ALTER TABLE exploration_note_proposals ADD COLUMN placed_parent TEXT;
ALTER TABLE exploration_note_proposals ADD COLUMN placed_position INTEGER;

CREATE TABLE exploration_generation_contexts (
  generation_id TEXT NOT NULL REFERENCES exploration_generations(id),
  context_id TEXT NOT NULL REFERENCES contexts(id),
  role TEXT NOT NULL,
  position INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  PRIMARY KEY (generation_id, context_id)
) STRICT;

CREATE INDEX exploration_generation_contexts_by_context ON exploration_generation_contexts(context_id, generation_id);

CREATE TRIGGER exploration_generation_contexts_no_update BEFORE UPDATE ON exploration_generation_contexts
BEGIN
  SELECT RAISE(ABORT, 'what a proposal draws on is never changed');
END;

CREATE TRIGGER exploration_generation_contexts_no_delete BEFORE DELETE ON exploration_generation_contexts
BEGIN
  SELECT RAISE(ABORT, 'what a proposal draws on is never deleted');
END;

-- Existing proposals: the context each was made from, then every other context
-- its scope lists under sources. A pair already there is skipped, so the
-- origin keeps its role and a context listed twice keeps its first place.
INSERT INTO exploration_generation_contexts (generation_id, context_id, role, position, created_at)
SELECT id, context_id, 'origin', 0, created_at
FROM exploration_generations
WHERE provider = 'mcp';

INSERT OR IGNORE INTO exploration_generation_contexts (generation_id, context_id, role, position, created_at)
SELECT g.id, s.value, 'contributing', s.key, g.created_at
FROM exploration_generations AS g,
     json_each(CASE WHEN json_valid(g.scope) AND json_type(g.scope, '$.sources') = 'array'
                    THEN g.scope ELSE '{"sources":[]}' END, '$.sources') AS s
WHERE g.provider = 'mcp'
  AND s.type = 'text'
  AND EXISTS (SELECT 1 FROM contexts AS c WHERE c.id = s.value)
ORDER BY g.rowid, s.key;

-- Proposals made before now count as read; discarded ones as set aside.
UPDATE exploration_generations SET seen_at = updated_at WHERE provider = 'mcp';
UPDATE exploration_generations SET archived_at = COALESCE(decided_at, updated_at)
WHERE provider = 'mcp' AND status = 'discarded';

-- A retried request finds its proposal instead of making another.
CREATE UNIQUE INDEX exploration_generations_request ON exploration_generations(connection_id, request_id) WHERE request_id IS NOT NULL;
CREATE INDEX exploration_generations_content ON exploration_generations(connection_id, content_hash) WHERE content_hash IS NOT NULL;
CREATE INDEX exploration_generations_unread ON exploration_generations(provider, seen_at, archived_at) WHERE provider = 'mcp';

-- Both are set when the row is written, or never.
CREATE TRIGGER exploration_generations_request_immutable BEFORE UPDATE OF request_id, content_hash ON exploration_generations
WHEN OLD.request_id IS NOT NEW.request_id OR OLD.content_hash IS NOT NEW.content_hash
BEGIN
  SELECT RAISE(ABORT, 'what identifies a request is never changed');
END;

-- Once decided, only seen_at, archived_at, updated_at and rev may change.
CREATE TRIGGER exploration_generations_decided_final BEFORE UPDATE ON exploration_generations
WHEN OLD.status IN ('applied', 'partly_applied', 'discarded')
  AND (NEW.status IS NOT OLD.status
    OR NEW.exploration_id IS NOT OLD.exploration_id
    OR NEW.title IS NOT OLD.title
    OR NEW.edited_title IS NOT OLD.edited_title
    OR NEW.manifest IS NOT OLD.manifest
    OR NEW.findings IS NOT OLD.findings
    OR NEW.stop_reason IS NOT OLD.stop_reason
    OR NEW.error IS NOT OLD.error
    OR NEW.decided_at IS NOT OLD.decided_at
    OR NEW.budget_tokens IS NOT OLD.budget_tokens
    OR NEW.output_tokens_max IS NOT OLD.output_tokens_max)
BEGIN
  SELECT RAISE(ABORT, 'a conversion or proposal that was saved or discarded is never changed');
END;

CREATE TRIGGER exploration_generations_no_delete BEFORE DELETE ON exploration_generations
BEGIN
  SELECT RAISE(ABORT, 'what was asked for and decided is never deleted');
END;

CREATE TRIGGER exploration_note_proposals_no_delete BEFORE DELETE ON exploration_note_proposals
BEGIN
  SELECT RAISE(ABORT, 'what was proposed is never deleted');
END;
