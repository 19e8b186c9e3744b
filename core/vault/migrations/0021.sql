-- 0021: a section replacing a note the user has since edited records the
-- change the user looked at and accepted.

ALTER TABLE exploration_note_proposals ADD COLUMN accepted_diff_hash TEXT;
ALTER TABLE exploration_note_proposals ADD COLUMN accepted_diff_at INTEGER;
