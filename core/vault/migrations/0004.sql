-- 0004: a thought can sit beneath another thought of the same context.

ALTER TABLE entries ADD COLUMN parent_id TEXT REFERENCES entries(id);

CREATE INDEX entries_by_parent ON entries(parent_id) WHERE parent_id IS NOT NULL;

CREATE TRIGGER entries_parent_same_context_insert BEFORE INSERT ON entries
WHEN NEW.parent_id IS NOT NULL
BEGIN
  SELECT RAISE(ABORT, 'a thought can only sit beneath a thought in the same context')
  WHERE NOT EXISTS (SELECT 1 FROM entries WHERE id = NEW.parent_id AND context_id = NEW.context_id);
END;

CREATE TRIGGER entries_parent_same_context_update BEFORE UPDATE OF parent_id ON entries
WHEN NEW.parent_id IS NOT NULL
BEGIN
  SELECT RAISE(ABORT, 'a thought cannot sit beneath itself')
  WHERE NEW.parent_id = NEW.id;
  SELECT RAISE(ABORT, 'a thought can only sit beneath a thought in the same context')
  WHERE NOT EXISTS (SELECT 1 FROM entries WHERE id = NEW.parent_id AND context_id = NEW.context_id);
END;
