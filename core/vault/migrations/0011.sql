-- 0011: notebooks get their own title and a note tree, and link to thoughts
-- through a table of their own. The program then links each notebook to its
-- thought, titles it, and drops the old thought column.

CREATE TABLE exploration_thought_links (
  id TEXT NOT NULL UNIQUE,
  exploration_id TEXT NOT NULL REFERENCES explorations(id),
  thought_id TEXT NOT NULL REFERENCES entries(id),
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER,
  rev INTEGER NOT NULL DEFAULT 1,
  origin_kind TEXT NOT NULL DEFAULT 'user',
  origin_identity TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (exploration_id, thought_id)
) STRICT;

CREATE INDEX exploration_thought_links_by_thought ON exploration_thought_links(thought_id) WHERE deleted_at IS NULL;

CREATE TRIGGER exploration_thought_links_origin_immutable BEFORE UPDATE OF origin_kind, origin_identity ON exploration_thought_links
BEGIN
  SELECT RAISE(ABORT, 'who created something is never changed');
END;

-- One row per pair, ever: unlinking and relinking only move deleted_at.
CREATE TRIGGER exploration_thought_links_pair_immutable BEFORE UPDATE OF id, exploration_id, thought_id ON exploration_thought_links
BEGIN
  SELECT RAISE(ABORT, 'a link is never pointed somewhere else');
END;

ALTER TABLE explorations ADD COLUMN title TEXT NOT NULL DEFAULT 'Untitled notebook';
ALTER TABLE exploration_notes ADD COLUMN parent_id TEXT REFERENCES exploration_notes(id);

DROP INDEX exploration_notes_by_exploration;
CREATE INDEX exploration_notes_by_parent ON exploration_notes(exploration_id, parent_id, position) WHERE deleted_at IS NULL;

CREATE TRIGGER exploration_notes_parent_on_insert BEFORE INSERT ON exploration_notes
WHEN NEW.parent_id IS NOT NULL
BEGIN
  SELECT RAISE(ABORT, 'a note cannot be inside itself')
  WHERE NEW.parent_id = NEW.id;
  SELECT RAISE(ABORT, 'a note stays in its own notebook')
  WHERE EXISTS (SELECT 1 FROM exploration_notes WHERE id = NEW.parent_id AND exploration_id <> NEW.exploration_id);
END;

-- The cycle check walks up from the new parent until a top-level note.
CREATE TRIGGER exploration_notes_parent_on_update BEFORE UPDATE OF parent_id, exploration_id ON exploration_notes
BEGIN
  SELECT RAISE(ABORT, 'a note stays in its own notebook')
  WHERE NEW.exploration_id <> OLD.exploration_id;
  SELECT RAISE(ABORT, 'a note stays in its own notebook')
  WHERE EXISTS (SELECT 1 FROM exploration_notes WHERE id = NEW.parent_id AND exploration_id <> NEW.exploration_id);
  SELECT RAISE(ABORT, 'a note cannot be inside itself')
  WHERE NEW.parent_id IS NOT NULL
    AND EXISTS (
      WITH RECURSIVE ancestors(id) AS (
        SELECT NEW.parent_id
        UNION
        SELECT n.parent_id FROM exploration_notes AS n JOIN ancestors AS a ON n.id = a.id
        WHERE n.parent_id IS NOT NULL
      )
      SELECT 1 FROM ancestors WHERE id = NEW.id
    );
END;
