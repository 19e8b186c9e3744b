-- 0014: questions can be in progress too, and a plain thought can be marked
-- as taken into account.

DROP TRIGGER entries_progress_only_open_actions_insert;
DROP TRIGGER entries_progress_only_open_actions_update;

CREATE TRIGGER entries_progress_only_open_work_insert BEFORE INSERT ON entries
WHEN NEW.in_progress = 1
BEGIN
  SELECT RAISE(ABORT, 'only an action or question that is still open can be in progress')
  WHERE NEW.kind NOT IN ('action', 'question') OR NEW.state <> 'open';
END;

CREATE TRIGGER entries_progress_only_open_work_update BEFORE UPDATE OF in_progress, kind, state ON entries
WHEN NEW.in_progress = 1
BEGIN
  SELECT RAISE(ABORT, 'only an action or question that is still open can be in progress')
  WHERE NEW.kind NOT IN ('action', 'question') OR NEW.state <> 'open';
END;

ALTER TABLE entries ADD COLUMN considered INTEGER NOT NULL DEFAULT 0 CHECK (considered IN (0, 1));

CREATE TRIGGER entries_considered_only_plain_insert BEFORE INSERT ON entries
WHEN NEW.considered = 1
BEGIN
  SELECT RAISE(ABORT, 'only a plain thought can be taken into account')
  WHERE NEW.kind NOT IN ('thought', 'observation');
END;

CREATE TRIGGER entries_considered_only_plain_update BEFORE UPDATE OF considered, kind ON entries
WHEN NEW.considered = 1
BEGIN
  SELECT RAISE(ABORT, 'only a plain thought can be taken into account')
  WHERE NEW.kind NOT IN ('thought', 'observation');
END;
