-- 0025: where a notebook is filed. Every existing notebook goes into Knowledge.

ALTER TABLE explorations ADD COLUMN destination TEXT CHECK (destination IS NULL OR destination IN ('knowledge', 'archive'));
UPDATE explorations SET destination = 'knowledge';

CREATE INDEX explorations_by_destination ON explorations(destination) WHERE deleted_at IS NULL;
