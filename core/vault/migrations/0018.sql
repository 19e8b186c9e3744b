-- 0018: the kind fact. Marked thoughts include facts; the program then widens
-- the kind rule of entries in place, since no existing row can break it.

DROP INDEX entries_marked;
CREATE INDEX entries_marked ON entries(created_at, id) WHERE deleted_at IS NULL AND kind IN ('question','decision','action','insight','fact');
