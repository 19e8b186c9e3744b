-- 0007: who created each row, and who wrote each history row. Existing rows
-- take the defaults, which is true: until now only the user could write.

ALTER TABLE contexts ADD COLUMN origin_kind TEXT NOT NULL DEFAULT 'user';
ALTER TABLE contexts ADD COLUMN origin_identity TEXT NOT NULL DEFAULT '';
ALTER TABLE entries ADD COLUMN origin_kind TEXT NOT NULL DEFAULT 'user';
ALTER TABLE entries ADD COLUMN origin_identity TEXT NOT NULL DEFAULT '';
ALTER TABLE refs ADD COLUMN origin_kind TEXT NOT NULL DEFAULT 'user';
ALTER TABLE refs ADD COLUMN origin_identity TEXT NOT NULL DEFAULT '';
ALTER TABLE links ADD COLUMN origin_kind TEXT NOT NULL DEFAULT 'user';
ALTER TABLE links ADD COLUMN origin_identity TEXT NOT NULL DEFAULT '';
ALTER TABLE captures ADD COLUMN origin_kind TEXT NOT NULL DEFAULT 'user';
ALTER TABLE captures ADD COLUMN origin_identity TEXT NOT NULL DEFAULT '';
ALTER TABLE checkpoints ADD COLUMN origin_kind TEXT NOT NULL DEFAULT 'user';
ALTER TABLE checkpoints ADD COLUMN origin_identity TEXT NOT NULL DEFAULT '';
ALTER TABLE folders ADD COLUMN origin_kind TEXT NOT NULL DEFAULT 'user';
ALTER TABLE folders ADD COLUMN origin_identity TEXT NOT NULL DEFAULT '';

ALTER TABLE revisions ADD COLUMN actor_kind TEXT NOT NULL DEFAULT 'user';
ALTER TABLE revisions ADD COLUMN actor_identity TEXT NOT NULL DEFAULT '';
ALTER TABLE change_log ADD COLUMN actor_kind TEXT NOT NULL DEFAULT 'user';
ALTER TABLE change_log ADD COLUMN actor_identity TEXT NOT NULL DEFAULT '';

-- These fire on the columns being set, not on a change of value: any write
-- naming them is refused.
CREATE TRIGGER contexts_origin_immutable BEFORE UPDATE OF origin_kind, origin_identity ON contexts
BEGIN
  SELECT RAISE(ABORT, 'who created something is never changed');
END;

CREATE TRIGGER entries_origin_immutable BEFORE UPDATE OF origin_kind, origin_identity ON entries
BEGIN
  SELECT RAISE(ABORT, 'who created something is never changed');
END;

CREATE TRIGGER refs_origin_immutable BEFORE UPDATE OF origin_kind, origin_identity ON refs
BEGIN
  SELECT RAISE(ABORT, 'who created something is never changed');
END;

CREATE TRIGGER links_origin_immutable BEFORE UPDATE OF origin_kind, origin_identity ON links
BEGIN
  SELECT RAISE(ABORT, 'who created something is never changed');
END;

CREATE TRIGGER captures_origin_immutable BEFORE UPDATE OF origin_kind, origin_identity ON captures
BEGIN
  SELECT RAISE(ABORT, 'who created something is never changed');
END;

CREATE TRIGGER checkpoints_origin_immutable BEFORE UPDATE OF origin_kind, origin_identity ON checkpoints
BEGIN
  SELECT RAISE(ABORT, 'who created something is never changed');
END;

CREATE TRIGGER folders_origin_immutable BEFORE UPDATE OF origin_kind, origin_identity ON folders
BEGIN
  SELECT RAISE(ABORT, 'who created something is never changed');
END;
