-- 0001: the first schema: contexts, their thoughts, the Inbox, references,
-- checkpoints, links, history and the change log, each searchable by full text.

CREATE TABLE app_meta (
  key TEXT NOT NULL PRIMARY KEY,
  value TEXT NOT NULL
) STRICT;

CREATE TABLE contexts (
  rid INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  parent_id TEXT REFERENCES contexts(id),
  title TEXT NOT NULL CHECK (length(trim(title)) > 0),
  description TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active','parked','waiting','completed','abandoned')),
  status_note TEXT NOT NULL DEFAULT '',
  current_state TEXT NOT NULL DEFAULT '',
  next_action TEXT NOT NULL DEFAULT '',
  scratchpad TEXT NOT NULL DEFAULT '',
  outcome TEXT NOT NULL DEFAULT '',
  last_active_at INTEGER NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER,
  rev INTEGER NOT NULL DEFAULT 1
) STRICT;

CREATE TABLE captures (
  rid INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  raw_text TEXT NOT NULL DEFAULT '',
  source TEXT NOT NULL DEFAULT 'app',
  input_mode TEXT NOT NULL DEFAULT 'text' CHECK (input_mode IN ('text','voice')),
  audio_sha256 TEXT,
  audio_mime TEXT,
  audio_ms INTEGER,
  transcript_engine TEXT,
  during_context_id TEXT REFERENCES contexts(id),
  triage_state TEXT NOT NULL DEFAULT 'inbox' CHECK (triage_state IN ('inbox','filed','dismissed')),
  triaged_at INTEGER,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER,
  rev INTEGER NOT NULL DEFAULT 1,
  CHECK (length(raw_text) > 0 OR audio_sha256 IS NOT NULL)
) STRICT;

-- The kind rule is written exactly like this on purpose: the upgrade to
-- version 18 finds it by its text and widens it in place.
CREATE TABLE entries (
  rid INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  context_id TEXT NOT NULL REFERENCES contexts(id),
  kind TEXT NOT NULL CHECK (kind IN ('thought','observation','question','decision','insight','action')),
  body TEXT NOT NULL CHECK (length(trim(body)) > 0),
  rationale TEXT NOT NULL DEFAULT '',
  state TEXT NOT NULL DEFAULT 'open' CHECK (state IN ('open','resolved','dropped','superseded')),
  resolved_at INTEGER,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER,
  rev INTEGER NOT NULL DEFAULT 1
) STRICT;

CREATE TABLE refs (
  rid INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  context_id TEXT NOT NULL REFERENCES contexts(id),
  kind TEXT NOT NULL CHECK (kind IN ('url','file','attachment','text')),
  title TEXT NOT NULL DEFAULT '',
  locator TEXT NOT NULL CHECK (length(locator) > 0),
  note TEXT NOT NULL DEFAULT '',
  mime TEXT,
  size INTEGER,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER,
  rev INTEGER NOT NULL DEFAULT 1
) STRICT;

CREATE TABLE checkpoints (
  rid INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  context_id TEXT NOT NULL REFERENCES contexts(id),
  kind TEXT NOT NULL CHECK (kind IN ('manual','auto','park','complete')),
  note TEXT NOT NULL DEFAULT '',
  snapshot TEXT NOT NULL,
  snapshot_version INTEGER NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER,
  rev INTEGER NOT NULL DEFAULT 1
) STRICT;

CREATE TABLE revisions (
  id TEXT NOT NULL PRIMARY KEY,
  entity_type TEXT NOT NULL CHECK (entity_type IN ('context','entry','ref')),
  entity_id TEXT NOT NULL,
  parent_id TEXT REFERENCES revisions(id),
  rev INTEGER NOT NULL,
  data TEXT NOT NULL,
  device_id TEXT NOT NULL,
  created_at INTEGER NOT NULL
) STRICT;

CREATE TABLE links (
  id TEXT NOT NULL PRIMARY KEY,
  from_type TEXT NOT NULL,
  from_id TEXT NOT NULL,
  to_type TEXT NOT NULL,
  to_id TEXT NOT NULL,
  relation TEXT NOT NULL,
  note TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER,
  rev INTEGER NOT NULL DEFAULT 1,
  UNIQUE (from_type, from_id, to_type, to_id, relation)
) STRICT;

-- AUTOINCREMENT so that a sequence number is never handed out twice.
CREATE TABLE change_log (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  entity_type TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  op TEXT NOT NULL CHECK (op IN ('put','delete')),
  rev INTEGER NOT NULL,
  at INTEGER NOT NULL
) STRICT;

CREATE INDEX contexts_status ON contexts(status, last_active_at DESC) WHERE deleted_at IS NULL;
CREATE INDEX contexts_parent ON contexts(parent_id) WHERE deleted_at IS NULL;
CREATE INDEX captures_inbox ON captures(created_at DESC) WHERE triage_state = 'inbox' AND deleted_at IS NULL;
CREATE INDEX captures_during ON captures(during_context_id) WHERE deleted_at IS NULL;
CREATE INDEX entries_by_context ON entries(context_id, kind, state) WHERE deleted_at IS NULL;
CREATE INDEX entries_by_kind ON entries(kind, state, created_at DESC) WHERE deleted_at IS NULL;
CREATE INDEX refs_by_context ON refs(context_id) WHERE deleted_at IS NULL;
CREATE INDEX checkpoints_by_context ON checkpoints(context_id, created_at DESC);
CREATE INDEX revisions_by_entity ON revisions(entity_type, entity_id, created_at);
CREATE INDEX links_from ON links(from_type, from_id, relation) WHERE deleted_at IS NULL;
CREATE INDEX links_to ON links(to_type, to_id, relation) WHERE deleted_at IS NULL;
CREATE INDEX change_log_entity ON change_log(entity_type, entity_id);

-- What was captured stays as captured; only the empty text of a voice
-- capture may be filled in once, with its confirmed transcription.
CREATE TRIGGER captures_raw_immutable BEFORE UPDATE OF raw_text, audio_sha256 ON captures
WHEN (NEW.raw_text IS NOT OLD.raw_text AND NOT (OLD.raw_text = '' AND OLD.audio_sha256 IS NOT NULL))
  OR NEW.audio_sha256 IS NOT OLD.audio_sha256
BEGIN
  SELECT RAISE(ABORT, 'capture input is immutable');
END;

CREATE TRIGGER checkpoints_content_immutable BEFORE UPDATE OF context_id, kind, note, snapshot, snapshot_version ON checkpoints
BEGIN
  SELECT RAISE(ABORT, 'checkpoint content is immutable');
END;

-- Kept on one line each: version 17 drops and recreates these two with this same text.
CREATE TRIGGER revisions_no_update BEFORE UPDATE ON revisions BEGIN SELECT RAISE(ABORT, 'revisions are append-only'); END;
CREATE TRIGGER revisions_no_delete BEFORE DELETE ON revisions BEGIN SELECT RAISE(ABORT, 'revisions are append-only'); END;

-- Full-text search. Each index reads its text from its table (external
-- content, keyed by rid) and holds live rows only: a tombstone takes the row
-- out, a restore puts it back.

CREATE VIRTUAL TABLE contexts_fts USING fts5(
  title, description, current_state, next_action, scratchpad, outcome,
  content='contexts', content_rowid='rid',
  tokenize='unicode61 remove_diacritics 2', prefix='2 3'
);

CREATE TRIGGER contexts_fts_ai AFTER INSERT ON contexts WHEN NEW.deleted_at IS NULL
BEGIN
  INSERT INTO contexts_fts(rowid, title, description, current_state, next_action, scratchpad, outcome)
  VALUES (NEW.rid, NEW.title, NEW.description, NEW.current_state, NEW.next_action, NEW.scratchpad, NEW.outcome);
END;

CREATE TRIGGER contexts_fts_au AFTER UPDATE ON contexts
BEGIN
  INSERT INTO contexts_fts(contexts_fts, rowid, title, description, current_state, next_action, scratchpad, outcome)
  SELECT 'delete', OLD.rid, OLD.title, OLD.description, OLD.current_state, OLD.next_action, OLD.scratchpad, OLD.outcome
  WHERE OLD.deleted_at IS NULL;
  INSERT INTO contexts_fts(rowid, title, description, current_state, next_action, scratchpad, outcome)
  SELECT NEW.rid, NEW.title, NEW.description, NEW.current_state, NEW.next_action, NEW.scratchpad, NEW.outcome
  WHERE NEW.deleted_at IS NULL;
END;

CREATE TRIGGER contexts_fts_ad AFTER DELETE ON contexts WHEN OLD.deleted_at IS NULL
BEGIN
  INSERT INTO contexts_fts(contexts_fts, rowid, title, description, current_state, next_action, scratchpad, outcome)
  VALUES ('delete', OLD.rid, OLD.title, OLD.description, OLD.current_state, OLD.next_action, OLD.scratchpad, OLD.outcome);
END;

CREATE VIRTUAL TABLE entries_fts USING fts5(
  body, rationale,
  content='entries', content_rowid='rid',
  tokenize='unicode61 remove_diacritics 2', prefix='2 3'
);

CREATE TRIGGER entries_fts_ai AFTER INSERT ON entries WHEN NEW.deleted_at IS NULL
BEGIN
  INSERT INTO entries_fts(rowid, body, rationale) VALUES (NEW.rid, NEW.body, NEW.rationale);
END;

CREATE TRIGGER entries_fts_au AFTER UPDATE ON entries
BEGIN
  INSERT INTO entries_fts(entries_fts, rowid, body, rationale)
  SELECT 'delete', OLD.rid, OLD.body, OLD.rationale WHERE OLD.deleted_at IS NULL;
  INSERT INTO entries_fts(rowid, body, rationale)
  SELECT NEW.rid, NEW.body, NEW.rationale WHERE NEW.deleted_at IS NULL;
END;

CREATE TRIGGER entries_fts_ad AFTER DELETE ON entries WHEN OLD.deleted_at IS NULL
BEGIN
  INSERT INTO entries_fts(entries_fts, rowid, body, rationale) VALUES ('delete', OLD.rid, OLD.body, OLD.rationale);
END;

CREATE VIRTUAL TABLE captures_fts USING fts5(
  raw_text,
  content='captures', content_rowid='rid',
  tokenize='unicode61 remove_diacritics 2', prefix='2 3'
);

CREATE TRIGGER captures_fts_ai AFTER INSERT ON captures WHEN NEW.deleted_at IS NULL
BEGIN
  INSERT INTO captures_fts(rowid, raw_text) VALUES (NEW.rid, NEW.raw_text);
END;

CREATE TRIGGER captures_fts_au AFTER UPDATE ON captures
BEGIN
  INSERT INTO captures_fts(captures_fts, rowid, raw_text)
  SELECT 'delete', OLD.rid, OLD.raw_text WHERE OLD.deleted_at IS NULL;
  INSERT INTO captures_fts(rowid, raw_text)
  SELECT NEW.rid, NEW.raw_text WHERE NEW.deleted_at IS NULL;
END;

CREATE TRIGGER captures_fts_ad AFTER DELETE ON captures WHEN OLD.deleted_at IS NULL
BEGIN
  INSERT INTO captures_fts(captures_fts, rowid, raw_text) VALUES ('delete', OLD.rid, OLD.raw_text);
END;

CREATE VIRTUAL TABLE refs_fts USING fts5(
  title, locator, note,
  content='refs', content_rowid='rid',
  tokenize='unicode61 remove_diacritics 2', prefix='2 3'
);

CREATE TRIGGER refs_fts_ai AFTER INSERT ON refs WHEN NEW.deleted_at IS NULL
BEGIN
  INSERT INTO refs_fts(rowid, title, locator, note) VALUES (NEW.rid, NEW.title, NEW.locator, NEW.note);
END;

CREATE TRIGGER refs_fts_au AFTER UPDATE ON refs
BEGIN
  INSERT INTO refs_fts(refs_fts, rowid, title, locator, note)
  SELECT 'delete', OLD.rid, OLD.title, OLD.locator, OLD.note WHERE OLD.deleted_at IS NULL;
  INSERT INTO refs_fts(rowid, title, locator, note)
  SELECT NEW.rid, NEW.title, NEW.locator, NEW.note WHERE NEW.deleted_at IS NULL;
END;

CREATE TRIGGER refs_fts_ad AFTER DELETE ON refs WHEN OLD.deleted_at IS NULL
BEGIN
  INSERT INTO refs_fts(refs_fts, rowid, title, locator, note) VALUES ('delete', OLD.rid, OLD.title, OLD.locator, OLD.note);
END;

CREATE VIRTUAL TABLE checkpoints_fts USING fts5(
  note,
  content='checkpoints', content_rowid='rid',
  tokenize='unicode61 remove_diacritics 2', prefix='2 3'
);

CREATE TRIGGER checkpoints_fts_ai AFTER INSERT ON checkpoints WHEN NEW.deleted_at IS NULL
BEGIN
  INSERT INTO checkpoints_fts(rowid, note) VALUES (NEW.rid, NEW.note);
END;

CREATE TRIGGER checkpoints_fts_au AFTER UPDATE ON checkpoints
BEGIN
  INSERT INTO checkpoints_fts(checkpoints_fts, rowid, note)
  SELECT 'delete', OLD.rid, OLD.note WHERE OLD.deleted_at IS NULL;
  INSERT INTO checkpoints_fts(rowid, note)
  SELECT NEW.rid, NEW.note WHERE NEW.deleted_at IS NULL;
END;

CREATE TRIGGER checkpoints_fts_ad AFTER DELETE ON checkpoints WHEN OLD.deleted_at IS NULL
BEGIN
  INSERT INTO checkpoints_fts(checkpoints_fts, rowid, note) VALUES ('delete', OLD.rid, OLD.note);
END;
