-- 0017: a context no longer carries a status, only whether and how it ended
-- (finished), and the park checkpoint goes. The program then drops the
-- context revisions that recorded nothing but a status change.

ALTER TABLE contexts ADD COLUMN finished TEXT CHECK (finished IN ('completed', 'abandoned'));
UPDATE contexts SET finished = status WHERE status IN ('completed', 'abandoned');

DROP INDEX contexts_status;
ALTER TABLE contexts DROP COLUMN status_note;
ALTER TABLE contexts DROP COLUMN status;

CREATE INDEX contexts_open ON contexts(last_active_at DESC) WHERE deleted_at IS NULL AND finished IS NULL;

-- A park checkpoint with no words said nothing but the status: it goes, with
-- the links to it. Links carry no foreign key, so they go first by hand.
DELETE FROM links
WHERE (from_type = 'checkpoint' AND from_id IN (SELECT id FROM checkpoints WHERE kind = 'park' AND trim(note) = ''))
   OR (to_type = 'checkpoint' AND to_id IN (SELECT id FROM checkpoints WHERE kind = 'park' AND trim(note) = ''));
DELETE FROM checkpoints WHERE kind = 'park' AND trim(note) = '';

-- The kind rule can only change by rebuilding the table. Nothing references
-- checkpoints(id), so dropping the old table is safe with foreign keys on.
CREATE TABLE checkpoints_new (
  rid INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  context_id TEXT NOT NULL REFERENCES contexts(id),
  kind TEXT NOT NULL CHECK (kind IN ('manual','auto','complete')),
  note TEXT NOT NULL DEFAULT '',
  snapshot TEXT NOT NULL,
  snapshot_version INTEGER NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER,
  rev INTEGER NOT NULL DEFAULT 1,
  origin_kind TEXT NOT NULL DEFAULT 'user',
  origin_identity TEXT NOT NULL DEFAULT ''
) STRICT;

-- Snapshots lose the context's status the same way; one that is not valid
-- JSON, or has no status to lose, is copied as it is.
INSERT INTO checkpoints_new (rid, id, context_id, kind, note, snapshot, snapshot_version,
                             created_at, updated_at, deleted_at, rev, origin_kind, origin_identity)
SELECT rid, id, context_id,
       CASE kind WHEN 'park' THEN 'manual' ELSE kind END,
       note,
       CASE
         WHEN NOT json_valid(snapshot) THEN snapshot
         WHEN json_type(snapshot, '$.context.status') IS NULL
              AND json_type(snapshot, '$.context.status_note') IS NULL THEN snapshot
         WHEN json_extract(snapshot, '$.context.status') IN ('completed', 'abandoned')
           THEN json_set(json_remove(snapshot, '$.context.status', '$.context.status_note'),
                         '$.context.finished', json_extract(snapshot, '$.context.status'))
         ELSE json_remove(snapshot, '$.context.status', '$.context.status_note')
       END,
       snapshot_version, created_at, updated_at, deleted_at, rev, origin_kind, origin_identity
FROM checkpoints;

DROP TABLE checkpoints;
ALTER TABLE checkpoints_new RENAME TO checkpoints;

CREATE INDEX checkpoints_by_context ON checkpoints(context_id, created_at DESC);

CREATE TRIGGER checkpoints_content_immutable BEFORE UPDATE OF context_id, kind, note, snapshot, snapshot_version ON checkpoints
BEGIN
  SELECT RAISE(ABORT, 'checkpoint content is immutable');
END;

CREATE TRIGGER checkpoints_origin_immutable BEFORE UPDATE OF origin_kind, origin_identity ON checkpoints
BEGIN
  SELECT RAISE(ABORT, 'who created something is never changed');
END;

CREATE TRIGGER checkpoints_fts_ai AFTER INSERT ON checkpoints WHEN NEW.deleted_at IS NULL
BEGIN
  INSERT INTO checkpoints_fts(rowid, note) VALUES (NEW.rid, NEW.note);
END;

CREATE TRIGGER checkpoints_fts_au AFTER UPDATE ON checkpoints
BEGIN
  INSERT INTO checkpoints_fts(checkpoints_fts, rowid, note)
  SELECT 'delete', OLD.rid, OLD.note WHERE OLD.deleted_at IS NULL;
  INSERT INTO checkpoints_fts(rowid, note)
  SELECT NEW.rid, NEW.note WHERE NEW.deleted_at IS NULL;
END;

CREATE TRIGGER checkpoints_fts_ad AFTER DELETE ON checkpoints WHEN OLD.deleted_at IS NULL
BEGIN
  INSERT INTO checkpoints_fts(checkpoints_fts, rowid, note) VALUES ('delete', OLD.rid, OLD.note);
END;

-- The index is made again from the live rows only ('rebuild' would take
-- the tombstoned ones too).
INSERT INTO checkpoints_fts(checkpoints_fts) VALUES ('delete-all');
INSERT INTO checkpoints_fts(rowid, note)
SELECT rid, note FROM checkpoints WHERE deleted_at IS NULL;
