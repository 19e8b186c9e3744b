-- 0006: folders to group contexts, and the Archive. The placement triggers keep
-- anything from landing in a folder that is deleted or archived, or in itself.

CREATE TABLE folders (
  rid INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  parent_id TEXT REFERENCES folders(id),
  name TEXT NOT NULL CHECK (length(trim(name)) > 0),
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  archived_at INTEGER,
  deleted_at INTEGER,
  rev INTEGER NOT NULL DEFAULT 1,
  CHECK (parent_id IS NULL OR parent_id <> id)
) STRICT;

CREATE INDEX folders_by_parent ON folders(parent_id) WHERE deleted_at IS NULL;
-- Only folders in use clash; an archived one may share a live one's name.
CREATE UNIQUE INDEX folders_unique_name ON folders(ifnull(parent_id, ''), name COLLATE NOCASE) WHERE deleted_at IS NULL AND archived_at IS NULL;

ALTER TABLE contexts ADD COLUMN folder_id TEXT REFERENCES folders(id);
ALTER TABLE contexts ADD COLUMN archived_at INTEGER;

CREATE INDEX contexts_by_folder ON contexts(folder_id) WHERE folder_id IS NOT NULL AND deleted_at IS NULL;
CREATE INDEX contexts_archived ON contexts(archived_at) WHERE archived_at IS NOT NULL AND deleted_at IS NULL;

CREATE TRIGGER folders_parent_rules_insert BEFORE INSERT ON folders
WHEN NEW.parent_id IS NOT NULL
BEGIN
  SELECT RAISE(ABORT, 'a folder cannot be placed in a folder that was deleted')
  WHERE EXISTS (SELECT 1 FROM folders WHERE id = NEW.parent_id AND deleted_at IS NOT NULL);
  SELECT RAISE(ABORT, 'a folder cannot be placed in a folder that is in the Archive')
  WHERE NEW.archived_at IS NULL
    AND EXISTS (SELECT 1 FROM folders WHERE id = NEW.parent_id AND archived_at IS NOT NULL);
END;

-- Triggers cannot recurse, so the cycle check walks a fixed four steps above
-- the new parent; folders are never nested deeper than three.
CREATE TRIGGER folders_parent_rules_update BEFORE UPDATE OF parent_id, archived_at ON folders
WHEN NEW.parent_id IS NOT NULL
BEGIN
  SELECT RAISE(ABORT, 'a folder cannot be placed inside itself or one of its own folders')
  WHERE NEW.parent_id = NEW.id
     OR EXISTS (
       SELECT 1
       FROM folders AS p0
       LEFT JOIN folders AS p1 ON p1.id = p0.parent_id
       LEFT JOIN folders AS p2 ON p2.id = p1.parent_id
       LEFT JOIN folders AS p3 ON p3.id = p2.parent_id
       WHERE p0.id = NEW.parent_id
         AND NEW.id IN (p0.parent_id, p1.parent_id, p2.parent_id, p3.parent_id)
     );
  SELECT RAISE(ABORT, 'a folder cannot be placed in a folder that was deleted')
  WHERE NEW.deleted_at IS NULL
    AND EXISTS (SELECT 1 FROM folders WHERE id = NEW.parent_id AND deleted_at IS NOT NULL);
  SELECT RAISE(ABORT, 'a folder cannot be placed in a folder that is in the Archive')
  WHERE NEW.archived_at IS NULL AND NEW.deleted_at IS NULL
    AND EXISTS (SELECT 1 FROM folders WHERE id = NEW.parent_id AND archived_at IS NOT NULL);
END;

CREATE TRIGGER contexts_folder_rules_insert BEFORE INSERT ON contexts
WHEN NEW.folder_id IS NOT NULL
BEGIN
  SELECT RAISE(ABORT, 'a context cannot be placed in a folder that was deleted')
  WHERE EXISTS (SELECT 1 FROM folders WHERE id = NEW.folder_id AND deleted_at IS NOT NULL);
  SELECT RAISE(ABORT, 'a context cannot be placed in a folder that is in the Archive')
  WHERE NEW.archived_at IS NULL
    AND EXISTS (SELECT 1 FROM folders WHERE id = NEW.folder_id AND archived_at IS NOT NULL);
END;

-- A context being deleted is not checked: it may go whatever its folder's state.
CREATE TRIGGER contexts_folder_rules_update BEFORE UPDATE OF folder_id, archived_at ON contexts
WHEN NEW.folder_id IS NOT NULL AND NEW.deleted_at IS NULL
BEGIN
  SELECT RAISE(ABORT, 'a context cannot be placed in a folder that was deleted')
  WHERE EXISTS (SELECT 1 FROM folders WHERE id = NEW.folder_id AND deleted_at IS NOT NULL);
  SELECT RAISE(ABORT, 'a context cannot be placed in a folder that is in the Archive')
  WHERE NEW.archived_at IS NULL
    AND EXISTS (SELECT 1 FROM folders WHERE id = NEW.folder_id AND archived_at IS NOT NULL);
END;
