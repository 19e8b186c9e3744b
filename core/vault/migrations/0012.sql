-- 0012: Inbox tasks can be marked done.

ALTER TABLE captures ADD COLUMN done_at INTEGER;
