-- 0015: a moved thought stays behind as a record of where it went.

ALTER TABLE entries ADD COLUMN moved_to TEXT REFERENCES contexts(id);
ALTER TABLE entries ADD COLUMN moved_at INTEGER;
