-- 0027: a notebook is never archived. One that was goes back to waiting to
-- be filed, and the triggers keep it from happening again.

UPDATE explorations SET destination = NULL WHERE destination = 'archive';

CREATE TRIGGER explorations_never_archived_insert BEFORE INSERT ON explorations
WHEN NEW.destination = 'archive'
BEGIN
  SELECT RAISE(ABORT, 'a notebook cannot be archived');
END;

CREATE TRIGGER explorations_never_archived_update BEFORE UPDATE OF destination ON explorations
WHEN NEW.destination = 'archive'
BEGIN
  SELECT RAISE(ABORT, 'a notebook cannot be archived');
END;
