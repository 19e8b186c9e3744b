-- 0005: an open action can be marked as in progress.

ALTER TABLE entries ADD COLUMN in_progress INTEGER NOT NULL DEFAULT 0 CHECK (in_progress IN (0, 1));

CREATE TRIGGER entries_progress_only_open_actions_insert BEFORE INSERT ON entries
WHEN NEW.in_progress = 1
BEGIN
  SELECT RAISE(ABORT, 'only an action that is not done can be in progress')
  WHERE NEW.kind <> 'action' OR NEW.state <> 'open';
END;

CREATE TRIGGER entries_progress_only_open_actions_update BEFORE UPDATE OF in_progress, kind, state ON entries
WHEN NEW.in_progress = 1
BEGIN
  SELECT RAISE(ABORT, 'only an action that is not done can be in progress')
  WHERE NEW.kind <> 'action' OR NEW.state <> 'open';
END;
