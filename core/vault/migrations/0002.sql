-- 0002: Inbox lanes and the star. The program then turns every non-empty
-- scratchpad into a thought at the start of its context's stream.

ALTER TABLE captures ADD COLUMN lane TEXT NOT NULL DEFAULT 'quick' CHECK (lane IN ('deep','quick'));
ALTER TABLE captures ADD COLUMN priority INTEGER NOT NULL DEFAULT 0 CHECK (priority IN (0,1));

CREATE INDEX captures_inbox_lane ON captures(lane, priority DESC, created_at DESC) WHERE triage_state = 'inbox' AND deleted_at IS NULL;
