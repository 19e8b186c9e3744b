-- The vault's schema as its migrations leave it, made in one go for a new
-- vault. Written by the schema test (MOR_UPDATE_GOLDEN=1); do not edit.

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
  current_state TEXT NOT NULL DEFAULT '',
  next_action TEXT NOT NULL DEFAULT '',
  scratchpad TEXT NOT NULL DEFAULT '',
  outcome TEXT NOT NULL DEFAULT '',
  last_active_at INTEGER NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER,
  rev INTEGER NOT NULL DEFAULT 1
, folder_id TEXT REFERENCES folders(id), archived_at INTEGER, origin_kind TEXT NOT NULL DEFAULT 'user', origin_identity TEXT NOT NULL DEFAULT '', finished TEXT CHECK (finished IN ('completed', 'abandoned'))) STRICT;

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
  rev INTEGER NOT NULL DEFAULT 1, lane TEXT NOT NULL DEFAULT 'quick' CHECK (lane IN ('deep','quick')), priority INTEGER NOT NULL DEFAULT 0 CHECK (priority IN (0,1)), origin_kind TEXT NOT NULL DEFAULT 'user', origin_identity TEXT NOT NULL DEFAULT '', done_at INTEGER, in_progress INTEGER NOT NULL DEFAULT 0 CHECK (in_progress IN (0,1)), parent_id TEXT REFERENCES captures(id), position REAL NOT NULL DEFAULT 0, edited_text TEXT CHECK (edited_text IS NULL OR length(trim(edited_text)) > 0), use_original INTEGER NOT NULL DEFAULT 0 CHECK (use_original IN (0,1)), body TEXT GENERATED ALWAYS AS (CASE WHEN edited_text IS NOT NULL AND use_original = 0 THEN edited_text ELSE raw_text END) VIRTUAL,
  CHECK (length(raw_text) > 0 OR audio_sha256 IS NOT NULL)
) STRICT;

CREATE TABLE entries (
  rid INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  context_id TEXT NOT NULL REFERENCES contexts(id),
  kind TEXT NOT NULL CHECK (kind IN ('thought','observation','question','decision','insight','action','fact')),
  body TEXT NOT NULL CHECK (length(trim(body)) > 0),
  rationale TEXT NOT NULL DEFAULT '',
  state TEXT NOT NULL DEFAULT 'open' CHECK (state IN ('open','resolved','dropped','superseded')),
  resolved_at INTEGER,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER,
  rev INTEGER NOT NULL DEFAULT 1
, parent_id TEXT REFERENCES entries(id), in_progress INTEGER NOT NULL DEFAULT 0 CHECK (in_progress IN (0, 1)), origin_kind TEXT NOT NULL DEFAULT 'user', origin_identity TEXT NOT NULL DEFAULT '', considered INTEGER NOT NULL DEFAULT 0 CHECK (considered IN (0, 1)), moved_to TEXT REFERENCES contexts(id), moved_at INTEGER) STRICT;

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
, width INTEGER, height INTEGER, thumb_w INTEGER, thumb_h INTEGER, origin_kind TEXT NOT NULL DEFAULT 'user', origin_identity TEXT NOT NULL DEFAULT '') STRICT;

CREATE TABLE revisions (
  id TEXT NOT NULL PRIMARY KEY,
  entity_type TEXT NOT NULL CHECK (entity_type IN ('context','entry','ref')),
  entity_id TEXT NOT NULL,
  parent_id TEXT REFERENCES revisions(id),
  rev INTEGER NOT NULL,
  data TEXT NOT NULL,
  device_id TEXT NOT NULL,
  created_at INTEGER NOT NULL
, actor_kind TEXT NOT NULL DEFAULT 'user', actor_identity TEXT NOT NULL DEFAULT '') STRICT;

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
  rev INTEGER NOT NULL DEFAULT 1, origin_kind TEXT NOT NULL DEFAULT 'user', origin_identity TEXT NOT NULL DEFAULT '',
  UNIQUE (from_type, from_id, to_type, to_id, relation)
) STRICT;

CREATE TABLE change_log (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  entity_type TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  op TEXT NOT NULL CHECK (op IN ('put','delete')),
  rev INTEGER NOT NULL,
  at INTEGER NOT NULL
, actor_kind TEXT NOT NULL DEFAULT 'user', actor_identity TEXT NOT NULL DEFAULT '') STRICT;

CREATE VIRTUAL TABLE contexts_fts USING fts5(
  title, description, current_state, next_action, scratchpad, outcome,
  content='contexts', content_rowid='rid',
  tokenize='unicode61 remove_diacritics 2', prefix='2 3'
);

CREATE VIRTUAL TABLE entries_fts USING fts5(
  body, rationale,
  content='entries', content_rowid='rid',
  tokenize='unicode61 remove_diacritics 2', prefix='2 3'
);

CREATE VIRTUAL TABLE refs_fts USING fts5(
  title, locator, note,
  content='refs', content_rowid='rid',
  tokenize='unicode61 remove_diacritics 2', prefix='2 3'
);

CREATE VIRTUAL TABLE checkpoints_fts USING fts5(
  note,
  content='checkpoints', content_rowid='rid',
  tokenize='unicode61 remove_diacritics 2', prefix='2 3'
);

CREATE TABLE folders (
  rid INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  parent_id TEXT REFERENCES folders(id),
  name TEXT NOT NULL CHECK (length(trim(name)) > 0),
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  archived_at INTEGER,
  deleted_at INTEGER,
  rev INTEGER NOT NULL DEFAULT 1, origin_kind TEXT NOT NULL DEFAULT 'user', origin_identity TEXT NOT NULL DEFAULT '',
  CHECK (parent_id IS NULL OR parent_id <> id)
) STRICT;

CREATE TABLE highlights (
  rid INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  entry_id TEXT NOT NULL REFERENCES entries(id),
  start_offset INTEGER NOT NULL CHECK (start_offset >= 0),
  end_offset INTEGER NOT NULL CHECK (end_offset > start_offset),
  quoted_text TEXT NOT NULL CHECK (length(quoted_text) > 0),
  color TEXT NOT NULL,
  resolved INTEGER NOT NULL DEFAULT 1 CHECK (resolved IN (0, 1)),
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER,
  rev INTEGER NOT NULL DEFAULT 1,
  origin_kind TEXT NOT NULL DEFAULT 'user',
  origin_identity TEXT NOT NULL DEFAULT ''
) STRICT;

CREATE TABLE explorations (
  rid INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER,
  rev INTEGER NOT NULL DEFAULT 1,
  origin_kind TEXT NOT NULL DEFAULT 'user',
  origin_identity TEXT NOT NULL DEFAULT ''
, title TEXT NOT NULL DEFAULT 'Untitled notebook', destination TEXT CHECK (destination IS NULL OR destination IN ('knowledge', 'archive'))) STRICT;

CREATE TABLE exploration_notes (
  rid INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  exploration_id TEXT NOT NULL REFERENCES explorations(id),
  title TEXT NOT NULL DEFAULT '',
  body TEXT NOT NULL DEFAULT '',
  position INTEGER NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER,
  rev INTEGER NOT NULL DEFAULT 1,
  origin_kind TEXT NOT NULL DEFAULT 'user',
  origin_identity TEXT NOT NULL DEFAULT ''
, parent_id TEXT REFERENCES exploration_notes(id), generated_hash TEXT) STRICT;

CREATE TABLE exploration_note_revisions (
  id TEXT NOT NULL PRIMARY KEY,
  note_id TEXT NOT NULL REFERENCES exploration_notes(id),
  rev INTEGER NOT NULL,
  title TEXT NOT NULL,
  body TEXT NOT NULL,
  device_id TEXT NOT NULL,
  actor_kind TEXT NOT NULL DEFAULT 'user',
  actor_identity TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL
) STRICT;

CREATE TABLE exploration_thought_links (
  id TEXT NOT NULL UNIQUE,
  exploration_id TEXT NOT NULL REFERENCES explorations(id),
  thought_id TEXT NOT NULL REFERENCES entries(id),
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER,
  rev INTEGER NOT NULL DEFAULT 1,
  origin_kind TEXT NOT NULL DEFAULT 'user',
  origin_identity TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (exploration_id, thought_id)
) STRICT;

CREATE VIRTUAL TABLE captures_fts USING fts5(
  body,
  content='captures', content_rowid='rid',
  tokenize='unicode61 remove_diacritics 2', prefix='2 3'
);

CREATE TABLE work_sessions (
  id TEXT NOT NULL PRIMARY KEY,
  mode TEXT NOT NULL CHECK (mode IN ('deep', 'shallow')),
  state TEXT NOT NULL CHECK (state IN ('running', 'paused', 'stopped')),
  started_at INTEGER NOT NULL,
  ended_at INTEGER,
  duration_ms INTEGER NOT NULL DEFAULT 0 CHECK (duration_ms >= 0),
  heartbeat_at INTEGER,
  stop_reason TEXT,
  device_id TEXT NOT NULL,
  CHECK ((state = 'stopped') = (ended_at IS NOT NULL))
) STRICT;

CREATE TABLE work_intervals (
  session_id TEXT NOT NULL REFERENCES work_sessions(id),
  started_at INTEGER NOT NULL,
  ended_at INTEGER,
  PRIMARY KEY (session_id, started_at),
  CHECK (ended_at IS NULL OR ended_at >= started_at)
) STRICT;

CREATE TABLE "checkpoints" (
  rid INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  context_id TEXT NOT NULL REFERENCES contexts(id),
  kind TEXT NOT NULL CHECK (kind IN ('manual','auto','complete')),
  note TEXT NOT NULL DEFAULT '',
  snapshot TEXT NOT NULL,
  snapshot_version INTEGER NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER,
  rev INTEGER NOT NULL DEFAULT 1,
  origin_kind TEXT NOT NULL DEFAULT 'user',
  origin_identity TEXT NOT NULL DEFAULT ''
) STRICT;

CREATE TABLE context_ai_policy (
  context_id TEXT NOT NULL PRIMARY KEY REFERENCES contexts(id),
  enabled INTEGER NOT NULL CHECK (enabled IN (0, 1)),
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  rev INTEGER NOT NULL DEFAULT 1,
  origin_kind TEXT NOT NULL DEFAULT 'user',
  origin_identity TEXT NOT NULL DEFAULT ''
) STRICT;

CREATE TABLE context_ai_policy_history (
  id TEXT NOT NULL PRIMARY KEY,
  context_id TEXT NOT NULL REFERENCES contexts(id),
  enabled INTEGER NOT NULL CHECK (enabled IN (0, 1)),
  device_id TEXT NOT NULL,
  actor_kind TEXT NOT NULL DEFAULT 'user',
  actor_identity TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL
) STRICT;

CREATE TABLE context_ai_grants (
  id TEXT NOT NULL PRIMARY KEY,
  context_id TEXT NOT NULL REFERENCES contexts(id),
  connection_id TEXT NOT NULL CHECK (length(connection_id) > 0),
  provider TEXT NOT NULL CHECK (length(provider) > 0),
  endpoint TEXT NOT NULL CHECK (length(endpoint) > 0),
  endpoint_reach TEXT NOT NULL,
  reach TEXT NOT NULL,
  network_confirmed INTEGER NOT NULL DEFAULT 0 CHECK (network_confirmed IN (0, 1)),
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  rev INTEGER NOT NULL DEFAULT 1,
  origin_kind TEXT NOT NULL DEFAULT 'user',
  origin_identity TEXT NOT NULL DEFAULT '',
  revoked_at INTEGER,
  revoked_kind TEXT NOT NULL DEFAULT '',
  revoked_identity TEXT NOT NULL DEFAULT ''
) STRICT;

CREATE TABLE exploration_contexts (
  id TEXT NOT NULL UNIQUE,
  exploration_id TEXT NOT NULL REFERENCES explorations(id),
  context_id TEXT NOT NULL REFERENCES contexts(id),
  role TEXT NOT NULL DEFAULT 'source',
  synced_seq INTEGER,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER,
  rev INTEGER NOT NULL DEFAULT 1,
  origin_kind TEXT NOT NULL DEFAULT 'user',
  origin_identity TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (exploration_id, context_id)
) STRICT;

CREATE TABLE exploration_generations (
  id TEXT NOT NULL PRIMARY KEY,
  exploration_id TEXT REFERENCES explorations(id),
  context_id TEXT NOT NULL REFERENCES contexts(id),
  method TEXT NOT NULL,
  prompt_version TEXT NOT NULL DEFAULT '',
  scope TEXT NOT NULL,
  status TEXT NOT NULL,
  title TEXT NOT NULL DEFAULT '',
  edited_title TEXT,
  connection_id TEXT NOT NULL DEFAULT '',
  provider TEXT NOT NULL DEFAULT '',
  endpoint TEXT NOT NULL DEFAULT '',
  reach TEXT,
  requested_model TEXT NOT NULL DEFAULT '',
  budget_tokens INTEGER NOT NULL DEFAULT 0,
  output_tokens_max INTEGER NOT NULL DEFAULT 0,
  manifest TEXT NOT NULL DEFAULT '',
  findings TEXT NOT NULL DEFAULT '[]',
  stop_reason TEXT NOT NULL DEFAULT '',
  error TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  decided_at INTEGER,
  rev INTEGER NOT NULL DEFAULT 1,
  origin_kind TEXT NOT NULL DEFAULT 'user',
  origin_identity TEXT NOT NULL DEFAULT ''
, seen_at INTEGER, archived_at INTEGER, request_id TEXT, content_hash TEXT) STRICT;

CREATE TABLE exploration_note_proposals (
  id TEXT NOT NULL PRIMARY KEY,
  generation_id TEXT NOT NULL REFERENCES exploration_generations(id),
  exploration_id TEXT REFERENCES explorations(id),
  op TEXT NOT NULL,
  target_note_id TEXT REFERENCES exploration_notes(id),
  parent_proposal_id TEXT REFERENCES exploration_note_proposals(id),
  parent_note_id TEXT REFERENCES exploration_notes(id),
  position INTEGER NOT NULL DEFAULT 0,
  base_rev INTEGER,
  base_hash TEXT,
  title TEXT NOT NULL DEFAULT '',
  body TEXT NOT NULL DEFAULT '',
  edited_title TEXT,
  edited_body TEXT,
  included INTEGER NOT NULL DEFAULT 1 CHECK (included IN (0, 1)),
  sources TEXT NOT NULL DEFAULT '[]',
  findings TEXT NOT NULL DEFAULT '[]',
  status TEXT NOT NULL,
  decided_at INTEGER,
  decided_kind TEXT NOT NULL DEFAULT '',
  decided_identity TEXT NOT NULL DEFAULT '',
  result_note_id TEXT REFERENCES exploration_notes(id),
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  rev INTEGER NOT NULL DEFAULT 1,
  origin_kind TEXT NOT NULL DEFAULT 'user',
  origin_identity TEXT NOT NULL DEFAULT ''
, accepted_diff_hash TEXT, accepted_diff_at INTEGER, placed INTEGER NOT NULL DEFAULT 0, placed_parent TEXT, placed_position INTEGER) STRICT;

CREATE TABLE exploration_note_sources (
  id TEXT NOT NULL PRIMARY KEY,
  note_id TEXT NOT NULL REFERENCES exploration_notes(id),
  generation_id TEXT REFERENCES exploration_generations(id),
  source_type TEXT NOT NULL,
  source_id TEXT NOT NULL,
  source_rev INTEGER,
  context_id TEXT,
  quoted_text TEXT NOT NULL DEFAULT '',
  start_offset INTEGER,
  end_offset INTEGER,
  actor_kind TEXT NOT NULL DEFAULT 'user',
  actor_identity TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL,
  CHECK ((start_offset IS NULL) = (end_offset IS NULL))
) STRICT;

CREATE TABLE synthesis_chunks (
  id TEXT NOT NULL PRIMARY KEY,
  generation_id TEXT NOT NULL REFERENCES exploration_generations(id),
  stage TEXT NOT NULL,
  level INTEGER NOT NULL,
  ordinal INTEGER NOT NULL,
  attempt INTEGER NOT NULL DEFAULT 1,
  input_hash TEXT NOT NULL,
  members TEXT NOT NULL,
  manifest TEXT NOT NULL DEFAULT '',
  output TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL,
  stop_reason TEXT NOT NULL DEFAULT '',
  error TEXT NOT NULL DEFAULT '',
  provider TEXT NOT NULL DEFAULT '',
  requested_model TEXT NOT NULL DEFAULT '',
  model TEXT NOT NULL DEFAULT '',
  input_tokens INTEGER,
  output_tokens INTEGER,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  UNIQUE (generation_id, stage, level, ordinal, attempt)
) STRICT;

CREATE TABLE exploration_generation_approvals (
  id TEXT NOT NULL PRIMARY KEY,
  generation_id TEXT NOT NULL REFERENCES exploration_generations(id),
  context_id TEXT NOT NULL REFERENCES contexts(id),
  connection_id TEXT NOT NULL,
  provider TEXT NOT NULL,
  endpoint TEXT NOT NULL,
  reach TEXT NOT NULL,
  decision TEXT NOT NULL,
  reason TEXT NOT NULL,
  actor_kind TEXT NOT NULL DEFAULT 'user',
  actor_identity TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL
) STRICT;

CREATE VIRTUAL TABLE exploration_notes_fts USING fts5(
  title, body,
  content='exploration_notes', content_rowid='rid',
  tokenize='unicode61 remove_diacritics 2', prefix='2 3'
);

CREATE VIRTUAL TABLE explorations_fts USING fts5(
  title,
  content='explorations', content_rowid='rid',
  tokenize='unicode61 remove_diacritics 2', prefix='2 3'
);

CREATE TABLE ai_clients (
  id TEXT NOT NULL PRIMARY KEY,
  name TEXT NOT NULL CHECK (length(name) BETWEEN 1 AND 80),
  kind TEXT NOT NULL DEFAULT 'mcp',
  may_propose INTEGER NOT NULL DEFAULT 0 CHECK (may_propose IN (0, 1)),
  created_at INTEGER NOT NULL,
  revoked_at INTEGER,
  origin_kind TEXT NOT NULL DEFAULT 'user',
  origin_identity TEXT NOT NULL DEFAULT ''
) STRICT;

CREATE TABLE ai_client_context_grants (
  id TEXT NOT NULL PRIMARY KEY,
  client_id TEXT NOT NULL REFERENCES ai_clients(id),
  context_id TEXT NOT NULL REFERENCES contexts(id),
  created_at INTEGER NOT NULL,
  origin_kind TEXT NOT NULL DEFAULT 'user',
  origin_identity TEXT NOT NULL DEFAULT '',
  revoked_at INTEGER,
  revoked_kind TEXT NOT NULL DEFAULT '',
  revoked_identity TEXT NOT NULL DEFAULT ''
) STRICT;

CREATE TABLE ai_client_access_log (
  id TEXT NOT NULL PRIMARY KEY,
  client_id TEXT NOT NULL,
  tool TEXT NOT NULL,
  subjects TEXT NOT NULL DEFAULT '[]',
  outcome TEXT NOT NULL DEFAULT 'ok',
  at INTEGER NOT NULL
) STRICT;

CREATE TABLE exploration_generation_contexts (
  generation_id TEXT NOT NULL REFERENCES exploration_generations(id),
  context_id TEXT NOT NULL REFERENCES contexts(id),
  role TEXT NOT NULL,
  position INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  PRIMARY KEY (generation_id, context_id)
) STRICT;

CREATE TABLE ai_client_context_exclusions (
  id TEXT NOT NULL PRIMARY KEY,
  client_id TEXT NOT NULL REFERENCES ai_clients(id),
  context_id TEXT NOT NULL REFERENCES contexts(id),
  created_at INTEGER NOT NULL,
  origin_kind TEXT NOT NULL DEFAULT 'user',
  origin_identity TEXT NOT NULL DEFAULT '',
  revoked_at INTEGER,
  revoked_kind TEXT NOT NULL DEFAULT '',
  revoked_identity TEXT NOT NULL DEFAULT ''
) STRICT;

CREATE TABLE knowledge_chunks (
  note_id TEXT NOT NULL,
  ordinal INTEGER NOT NULL,
  notebook_id TEXT NOT NULL,
  note_rev INTEGER NOT NULL,
  notebook_rev INTEGER NOT NULL,
  text_hash TEXT NOT NULL,
  model_id TEXT NOT NULL,
  dims INTEGER NOT NULL,
  vector BLOB NOT NULL,
  embedded_at INTEGER NOT NULL,
  PRIMARY KEY (note_id, ordinal)
) STRICT;

CREATE TABLE knowledge_index_meta (
  key TEXT NOT NULL PRIMARY KEY,
  value TEXT NOT NULL
) STRICT;

CREATE INDEX contexts_parent ON contexts(parent_id) WHERE deleted_at IS NULL;

CREATE INDEX captures_inbox ON captures(created_at DESC) WHERE triage_state = 'inbox' AND deleted_at IS NULL;

CREATE INDEX captures_during ON captures(during_context_id) WHERE deleted_at IS NULL;

CREATE INDEX entries_by_context ON entries(context_id, kind, state) WHERE deleted_at IS NULL;

CREATE INDEX entries_by_kind ON entries(kind, state, created_at DESC) WHERE deleted_at IS NULL;

CREATE INDEX refs_by_context ON refs(context_id) WHERE deleted_at IS NULL;

CREATE INDEX revisions_by_entity ON revisions(entity_type, entity_id, created_at);

CREATE INDEX links_from ON links(from_type, from_id, relation) WHERE deleted_at IS NULL;

CREATE INDEX links_to ON links(to_type, to_id, relation) WHERE deleted_at IS NULL;

CREATE INDEX change_log_entity ON change_log(entity_type, entity_id);

CREATE INDEX captures_inbox_lane ON captures(lane, priority DESC, created_at DESC) WHERE triage_state = 'inbox' AND deleted_at IS NULL;

CREATE INDEX entries_by_parent ON entries(parent_id) WHERE parent_id IS NOT NULL;

CREATE INDEX folders_by_parent ON folders(parent_id) WHERE deleted_at IS NULL;

CREATE UNIQUE INDEX folders_unique_name ON folders(ifnull(parent_id, ''), name COLLATE NOCASE) WHERE deleted_at IS NULL AND archived_at IS NULL;

CREATE INDEX contexts_by_folder ON contexts(folder_id) WHERE folder_id IS NOT NULL AND deleted_at IS NULL;

CREATE INDEX contexts_archived ON contexts(archived_at) WHERE archived_at IS NOT NULL AND deleted_at IS NULL;

CREATE INDEX entries_by_context_time ON entries(context_id, created_at, id) WHERE deleted_at IS NULL;

CREATE INDEX entries_resolved ON entries(context_id, resolved_at) WHERE resolved_at IS NOT NULL AND deleted_at IS NULL;

CREATE INDEX entries_deleted ON entries(deleted_at) WHERE deleted_at IS NOT NULL;

CREATE INDEX contexts_deleted ON contexts(deleted_at) WHERE deleted_at IS NOT NULL;

CREATE INDEX captures_deleted ON captures(deleted_at) WHERE deleted_at IS NOT NULL;

CREATE INDEX highlights_by_entry ON highlights(entry_id) WHERE deleted_at IS NULL;

CREATE INDEX explorations_deleted ON explorations(deleted_at) WHERE deleted_at IS NOT NULL;

CREATE INDEX exploration_notes_deleted ON exploration_notes(deleted_at) WHERE deleted_at IS NOT NULL;

CREATE INDEX exploration_note_revisions_by_note ON exploration_note_revisions(note_id, created_at);

CREATE INDEX exploration_thought_links_by_thought ON exploration_thought_links(thought_id) WHERE deleted_at IS NULL;

CREATE INDEX exploration_notes_by_parent ON exploration_notes(exploration_id, parent_id, position) WHERE deleted_at IS NULL;

CREATE INDEX captures_by_parent ON captures(parent_id) WHERE parent_id IS NOT NULL;

CREATE UNIQUE INDEX work_sessions_one_open ON work_sessions(device_id) WHERE state <> 'stopped';

CREATE INDEX work_sessions_started ON work_sessions(started_at);

CREATE UNIQUE INDEX work_intervals_one_open ON work_intervals(session_id) WHERE ended_at IS NULL;

CREATE INDEX work_intervals_started ON work_intervals(started_at);

CREATE INDEX contexts_open ON contexts(last_active_at DESC) WHERE deleted_at IS NULL AND finished IS NULL;

CREATE INDEX checkpoints_by_context ON checkpoints(context_id, created_at DESC);

CREATE INDEX entries_marked ON entries(created_at, id) WHERE deleted_at IS NULL AND kind IN ('question','decision','action','insight','fact');

CREATE INDEX context_ai_policy_history_by_context ON context_ai_policy_history(context_id, created_at);

CREATE INDEX context_ai_grants_by_context ON context_ai_grants(context_id, created_at);

CREATE UNIQUE INDEX context_ai_grants_live ON context_ai_grants(context_id, connection_id, provider, endpoint, reach) WHERE revoked_at IS NULL;

CREATE INDEX exploration_contexts_by_context ON exploration_contexts(context_id) WHERE deleted_at IS NULL;

CREATE INDEX exploration_generations_by_context ON exploration_generations(context_id, created_at);

CREATE INDEX exploration_generations_open ON exploration_generations(status, updated_at) WHERE status IN ('running', 'review', 'stopped', 'failed');

CREATE INDEX exploration_note_proposals_by_generation ON exploration_note_proposals(generation_id, position);

CREATE INDEX exploration_note_sources_by_note ON exploration_note_sources(note_id);

CREATE INDEX exploration_note_sources_by_source ON exploration_note_sources(source_type, source_id);

CREATE INDEX synthesis_chunks_by_hash ON synthesis_chunks(input_hash);

CREATE UNIQUE INDEX synthesis_chunks_streaming ON synthesis_chunks(generation_id) WHERE status = 'streaming';

CREATE INDEX exploration_generation_approvals_by_generation ON exploration_generation_approvals(generation_id, context_id, created_at);

CREATE INDEX ai_client_context_grants_by_client ON ai_client_context_grants(client_id, created_at);

CREATE UNIQUE INDEX ai_client_context_grants_live ON ai_client_context_grants(client_id, context_id) WHERE revoked_at IS NULL;

CREATE INDEX ai_client_access_log_by_time ON ai_client_access_log(at);

CREATE INDEX ai_client_access_log_by_client ON ai_client_access_log(client_id, at);

CREATE INDEX exploration_generation_contexts_by_context ON exploration_generation_contexts(context_id, generation_id);

CREATE UNIQUE INDEX exploration_generations_request ON exploration_generations(connection_id, request_id) WHERE request_id IS NOT NULL;

CREATE INDEX exploration_generations_content ON exploration_generations(connection_id, content_hash) WHERE content_hash IS NOT NULL;

CREATE INDEX exploration_generations_unread ON exploration_generations(provider, seen_at, archived_at) WHERE provider = 'mcp';

CREATE INDEX ai_client_context_exclusions_by_client ON ai_client_context_exclusions(client_id, created_at);

CREATE UNIQUE INDEX ai_client_context_exclusions_live ON ai_client_context_exclusions(client_id, context_id) WHERE revoked_at IS NULL;

CREATE INDEX explorations_by_destination ON explorations(destination) WHERE deleted_at IS NULL;

CREATE INDEX knowledge_chunks_by_notebook ON knowledge_chunks(notebook_id);

CREATE TRIGGER captures_raw_immutable BEFORE UPDATE OF raw_text, audio_sha256 ON captures
WHEN (NEW.raw_text IS NOT OLD.raw_text AND NOT (OLD.raw_text = '' AND OLD.audio_sha256 IS NOT NULL))
  OR NEW.audio_sha256 IS NOT OLD.audio_sha256
BEGIN
  SELECT RAISE(ABORT, 'capture input is immutable');
END;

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

CREATE TRIGGER entries_parent_same_context_insert BEFORE INSERT ON entries
WHEN NEW.parent_id IS NOT NULL
BEGIN
  SELECT RAISE(ABORT, 'a thought can only sit beneath a thought in the same context')
  WHERE NOT EXISTS (SELECT 1 FROM entries WHERE id = NEW.parent_id AND context_id = NEW.context_id);
END;

CREATE TRIGGER entries_parent_same_context_update BEFORE UPDATE OF parent_id ON entries
WHEN NEW.parent_id IS NOT NULL
BEGIN
  SELECT RAISE(ABORT, 'a thought cannot sit beneath itself')
  WHERE NEW.parent_id = NEW.id;
  SELECT RAISE(ABORT, 'a thought can only sit beneath a thought in the same context')
  WHERE NOT EXISTS (SELECT 1 FROM entries WHERE id = NEW.parent_id AND context_id = NEW.context_id);
END;

CREATE TRIGGER folders_parent_rules_insert BEFORE INSERT ON folders
WHEN NEW.parent_id IS NOT NULL
BEGIN
  SELECT RAISE(ABORT, 'a folder cannot be placed in a folder that was deleted')
  WHERE EXISTS (SELECT 1 FROM folders WHERE id = NEW.parent_id AND deleted_at IS NOT NULL);
  SELECT RAISE(ABORT, 'a folder cannot be placed in a folder that is in the Archive')
  WHERE NEW.archived_at IS NULL
    AND EXISTS (SELECT 1 FROM folders WHERE id = NEW.parent_id AND archived_at IS NOT NULL);
END;

CREATE TRIGGER folders_parent_rules_update BEFORE UPDATE OF parent_id, archived_at ON folders
WHEN NEW.parent_id IS NOT NULL
BEGIN
  SELECT RAISE(ABORT, 'a folder cannot be placed inside itself or one of its own folders')
  WHERE NEW.parent_id = NEW.id
     OR EXISTS (
       SELECT 1
       FROM folders AS p0
       LEFT JOIN folders AS p1 ON p1.id = p0.parent_id
       LEFT JOIN folders AS p2 ON p2.id = p1.parent_id
       LEFT JOIN folders AS p3 ON p3.id = p2.parent_id
       WHERE p0.id = NEW.parent_id
         AND NEW.id IN (p0.parent_id, p1.parent_id, p2.parent_id, p3.parent_id)
     );
  SELECT RAISE(ABORT, 'a folder cannot be placed in a folder that was deleted')
  WHERE NEW.deleted_at IS NULL
    AND EXISTS (SELECT 1 FROM folders WHERE id = NEW.parent_id AND deleted_at IS NOT NULL);
  SELECT RAISE(ABORT, 'a folder cannot be placed in a folder that is in the Archive')
  WHERE NEW.archived_at IS NULL AND NEW.deleted_at IS NULL
    AND EXISTS (SELECT 1 FROM folders WHERE id = NEW.parent_id AND archived_at IS NOT NULL);
END;

CREATE TRIGGER contexts_folder_rules_insert BEFORE INSERT ON contexts
WHEN NEW.folder_id IS NOT NULL
BEGIN
  SELECT RAISE(ABORT, 'a context cannot be placed in a folder that was deleted')
  WHERE EXISTS (SELECT 1 FROM folders WHERE id = NEW.folder_id AND deleted_at IS NOT NULL);
  SELECT RAISE(ABORT, 'a context cannot be placed in a folder that is in the Archive')
  WHERE NEW.archived_at IS NULL
    AND EXISTS (SELECT 1 FROM folders WHERE id = NEW.folder_id AND archived_at IS NOT NULL);
END;

CREATE TRIGGER contexts_folder_rules_update BEFORE UPDATE OF folder_id, archived_at ON contexts
WHEN NEW.folder_id IS NOT NULL AND NEW.deleted_at IS NULL
BEGIN
  SELECT RAISE(ABORT, 'a context cannot be placed in a folder that was deleted')
  WHERE EXISTS (SELECT 1 FROM folders WHERE id = NEW.folder_id AND deleted_at IS NOT NULL);
  SELECT RAISE(ABORT, 'a context cannot be placed in a folder that is in the Archive')
  WHERE NEW.archived_at IS NULL
    AND EXISTS (SELECT 1 FROM folders WHERE id = NEW.folder_id AND archived_at IS NOT NULL);
END;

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

CREATE TRIGGER folders_origin_immutable BEFORE UPDATE OF origin_kind, origin_identity ON folders
BEGIN
  SELECT RAISE(ABORT, 'who created something is never changed');
END;

CREATE TRIGGER highlights_origin_immutable BEFORE UPDATE OF origin_kind, origin_identity ON highlights
BEGIN
  SELECT RAISE(ABORT, 'who created something is never changed');
END;

CREATE TRIGGER exploration_note_revisions_no_update BEFORE UPDATE ON exploration_note_revisions
BEGIN
  SELECT RAISE(ABORT, 'revisions are append-only');
END;

CREATE TRIGGER exploration_note_revisions_no_delete BEFORE DELETE ON exploration_note_revisions
BEGIN
  SELECT RAISE(ABORT, 'revisions are append-only');
END;

CREATE TRIGGER explorations_origin_immutable BEFORE UPDATE OF origin_kind, origin_identity ON explorations
BEGIN
  SELECT RAISE(ABORT, 'who created something is never changed');
END;

CREATE TRIGGER exploration_notes_origin_immutable BEFORE UPDATE OF origin_kind, origin_identity ON exploration_notes
BEGIN
  SELECT RAISE(ABORT, 'who created something is never changed');
END;

CREATE TRIGGER exploration_thought_links_origin_immutable BEFORE UPDATE OF origin_kind, origin_identity ON exploration_thought_links
BEGIN
  SELECT RAISE(ABORT, 'who created something is never changed');
END;

CREATE TRIGGER exploration_thought_links_pair_immutable BEFORE UPDATE OF id, exploration_id, thought_id ON exploration_thought_links
BEGIN
  SELECT RAISE(ABORT, 'a link is never pointed somewhere else');
END;

CREATE TRIGGER exploration_notes_parent_on_insert BEFORE INSERT ON exploration_notes
WHEN NEW.parent_id IS NOT NULL
BEGIN
  SELECT RAISE(ABORT, 'a note cannot be inside itself')
  WHERE NEW.parent_id = NEW.id;
  SELECT RAISE(ABORT, 'a note stays in its own notebook')
  WHERE EXISTS (SELECT 1 FROM exploration_notes WHERE id = NEW.parent_id AND exploration_id <> NEW.exploration_id);
END;

CREATE TRIGGER exploration_notes_parent_on_update BEFORE UPDATE OF parent_id, exploration_id ON exploration_notes
BEGIN
  SELECT RAISE(ABORT, 'a note stays in its own notebook')
  WHERE NEW.exploration_id <> OLD.exploration_id;
  SELECT RAISE(ABORT, 'a note stays in its own notebook')
  WHERE EXISTS (SELECT 1 FROM exploration_notes WHERE id = NEW.parent_id AND exploration_id <> NEW.exploration_id);
  SELECT RAISE(ABORT, 'a note cannot be inside itself')
  WHERE NEW.parent_id IS NOT NULL
    AND EXISTS (
      WITH RECURSIVE ancestors(id) AS (
        SELECT NEW.parent_id
        UNION
        SELECT n.parent_id FROM exploration_notes AS n JOIN ancestors AS a ON n.id = a.id
        WHERE n.parent_id IS NOT NULL
      )
      SELECT 1 FROM ancestors WHERE id = NEW.id
    );
END;

CREATE TRIGGER captures_parent_not_self BEFORE UPDATE OF parent_id ON captures
WHEN NEW.parent_id = NEW.id
BEGIN
  SELECT RAISE(ABORT, 'a task cannot sit beneath itself');
END;

CREATE TRIGGER captures_fts_ai AFTER INSERT ON captures WHEN NEW.deleted_at IS NULL
BEGIN
  INSERT INTO captures_fts(rowid, body) VALUES (NEW.rid, NEW.body);
END;

CREATE TRIGGER captures_fts_au AFTER UPDATE ON captures
BEGIN
  INSERT INTO captures_fts(captures_fts, rowid, body)
  SELECT 'delete', OLD.rid, OLD.body WHERE OLD.deleted_at IS NULL;
  INSERT INTO captures_fts(rowid, body)
  SELECT NEW.rid, NEW.body WHERE NEW.deleted_at IS NULL;
END;

CREATE TRIGGER captures_fts_ad AFTER DELETE ON captures WHEN OLD.deleted_at IS NULL
BEGIN
  INSERT INTO captures_fts(captures_fts, rowid, body) VALUES ('delete', OLD.rid, OLD.body);
END;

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

CREATE TRIGGER checkpoints_content_immutable BEFORE UPDATE OF context_id, kind, note, snapshot, snapshot_version ON checkpoints
BEGIN
  SELECT RAISE(ABORT, 'checkpoint content is immutable');
END;

CREATE TRIGGER checkpoints_origin_immutable BEFORE UPDATE OF origin_kind, origin_identity ON checkpoints
BEGIN
  SELECT RAISE(ABORT, 'who created something is never changed');
END;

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

CREATE TRIGGER revisions_no_update BEFORE UPDATE ON revisions BEGIN SELECT RAISE(ABORT, 'revisions are append-only'); END;

CREATE TRIGGER revisions_no_delete BEFORE DELETE ON revisions BEGIN SELECT RAISE(ABORT, 'revisions are append-only'); END;

CREATE TRIGGER context_ai_policy_origin_immutable BEFORE UPDATE OF origin_kind, origin_identity ON context_ai_policy
BEGIN
  SELECT RAISE(ABORT, 'who created something is never changed');
END;

CREATE TRIGGER context_ai_policy_context_immutable BEFORE UPDATE OF context_id ON context_ai_policy
BEGIN
  SELECT RAISE(ABORT, 'a setting is never pointed somewhere else');
END;

CREATE TRIGGER context_ai_policy_history_no_update BEFORE UPDATE ON context_ai_policy_history
BEGIN
  SELECT RAISE(ABORT, 'history is append-only');
END;

CREATE TRIGGER context_ai_policy_history_no_delete BEFORE DELETE ON context_ai_policy_history
BEGIN
  SELECT RAISE(ABORT, 'history is append-only');
END;

CREATE TRIGGER context_ai_grants_rules BEFORE INSERT ON context_ai_grants
BEGIN
  SELECT RAISE(ABORT, 'unknown reach')
  WHERE NEW.endpoint_reach NOT IN ('this_computer', 'local_network', 'remote')
     OR (NEW.reach <> NEW.endpoint_reach AND NEW.reach <> 'remote');
  SELECT RAISE(ABORT, 'a remote address must use https')
  WHERE substr(NEW.endpoint, 1, 8) <> 'https://'
    AND NOT (substr(NEW.endpoint, 1, 7) = 'http://' AND NEW.endpoint_reach IN ('this_computer', 'local_network'));
  SELECT RAISE(ABORT, 'an address on the local network needs your confirmation')
  WHERE NEW.endpoint_reach = 'local_network' AND NEW.network_confirmed IS NOT 1;
END;

CREATE TRIGGER context_ai_grants_agreed_immutable BEFORE UPDATE OF id, context_id, connection_id, provider, endpoint, endpoint_reach, reach, network_confirmed, created_at, origin_kind, origin_identity ON context_ai_grants
BEGIN
  SELECT RAISE(ABORT, 'what was agreed to is never changed');
END;

CREATE TRIGGER context_ai_grants_revoked_final BEFORE UPDATE ON context_ai_grants
WHEN OLD.revoked_at IS NOT NULL
BEGIN
  SELECT RAISE(ABORT, 'a withdrawn permission is never changed or restored');
END;

CREATE TRIGGER context_ai_grants_no_delete BEFORE DELETE ON context_ai_grants
BEGIN
  SELECT RAISE(ABORT, 'permissions are never erased');
END;

CREATE TRIGGER exploration_contexts_origin_immutable BEFORE UPDATE OF origin_kind, origin_identity ON exploration_contexts
BEGIN
  SELECT RAISE(ABORT, 'who created something is never changed');
END;

CREATE TRIGGER exploration_contexts_pair_immutable BEFORE UPDATE OF id, exploration_id, context_id ON exploration_contexts
BEGIN
  SELECT RAISE(ABORT, 'a link is never pointed somewhere else');
END;

CREATE TRIGGER exploration_generations_origin_immutable BEFORE UPDATE OF origin_kind, origin_identity ON exploration_generations
BEGIN
  SELECT RAISE(ABORT, 'who created something is never changed');
END;

CREATE TRIGGER exploration_generations_asked_immutable BEFORE UPDATE OF id, context_id, method, prompt_version, scope, connection_id, provider, endpoint, reach, requested_model, created_at ON exploration_generations
BEGIN
  SELECT RAISE(ABORT, 'what a conversion asked for is never changed');
END;

CREATE TRIGGER exploration_note_proposals_origin_immutable BEFORE UPDATE OF origin_kind, origin_identity ON exploration_note_proposals
BEGIN
  SELECT RAISE(ABORT, 'who created something is never changed');
END;

CREATE TRIGGER exploration_note_proposals_written_immutable BEFORE UPDATE OF id, generation_id, op, target_note_id, parent_proposal_id, parent_note_id, position, base_rev, base_hash, title, body, sources, findings, created_at ON exploration_note_proposals
BEGIN
  SELECT RAISE(ABORT, 'what was proposed is never changed');
END;

CREATE TRIGGER exploration_note_proposals_decided_final BEFORE UPDATE ON exploration_note_proposals
WHEN OLD.status <> 'pending'
BEGIN
  SELECT RAISE(ABORT, 'a decided proposal is never changed');
END;

CREATE TRIGGER exploration_note_sources_no_update BEFORE UPDATE ON exploration_note_sources
BEGIN
  SELECT RAISE(ABORT, 'where a note came from is never changed');
END;

CREATE TRIGGER exploration_note_sources_no_delete BEFORE DELETE ON exploration_note_sources
BEGIN
  SELECT RAISE(ABORT, 'where a note came from is never removed');
END;

CREATE TRIGGER synthesis_chunks_asked_immutable BEFORE UPDATE OF id, generation_id, stage, level, ordinal, attempt, input_hash, members, manifest, provider, requested_model, created_at ON synthesis_chunks
BEGIN
  SELECT RAISE(ABORT, 'what a request asked is never changed');
END;

CREATE TRIGGER synthesis_chunks_ended_immutable BEFORE UPDATE ON synthesis_chunks
WHEN OLD.status NOT IN ('pending', 'streaming')
BEGIN
  SELECT RAISE(ABORT, 'a finished request is never changed');
END;

CREATE TRIGGER synthesis_chunks_no_delete BEFORE DELETE ON synthesis_chunks
BEGIN
  SELECT RAISE(ABORT, 'the record of what was sent is never removed');
END;

CREATE TRIGGER exploration_generation_approvals_rules BEFORE INSERT ON exploration_generation_approvals
BEGIN
  SELECT RAISE(ABORT, 'only you can answer for a context')
  WHERE NEW.actor_kind <> 'user';
  SELECT RAISE(ABORT, 'unknown answer')
  WHERE NEW.decision NOT IN ('allowed_once', 'declined');
END;

CREATE TRIGGER exploration_generation_approvals_no_update BEFORE UPDATE ON exploration_generation_approvals
BEGIN
  SELECT RAISE(ABORT, 'an answer is never changed');
END;

CREATE TRIGGER exploration_generation_approvals_no_delete BEFORE DELETE ON exploration_generation_approvals
BEGIN
  SELECT RAISE(ABORT, 'an answer is never removed');
END;

CREATE TRIGGER exploration_notes_fts_ai AFTER INSERT ON exploration_notes WHEN NEW.deleted_at IS NULL
BEGIN
  INSERT INTO exploration_notes_fts(rowid, title, body) VALUES (NEW.rid, NEW.title, NEW.body);
END;

CREATE TRIGGER exploration_notes_fts_au AFTER UPDATE OF title, body, deleted_at ON exploration_notes
BEGIN
  INSERT INTO exploration_notes_fts(exploration_notes_fts, rowid, title, body)
  SELECT 'delete', OLD.rid, OLD.title, OLD.body WHERE OLD.deleted_at IS NULL;
  INSERT INTO exploration_notes_fts(rowid, title, body)
  SELECT NEW.rid, NEW.title, NEW.body WHERE NEW.deleted_at IS NULL;
END;

CREATE TRIGGER exploration_notes_fts_ad AFTER DELETE ON exploration_notes WHEN OLD.deleted_at IS NULL
BEGIN
  INSERT INTO exploration_notes_fts(exploration_notes_fts, rowid, title, body) VALUES ('delete', OLD.rid, OLD.title, OLD.body);
END;

CREATE TRIGGER explorations_fts_ai AFTER INSERT ON explorations WHEN NEW.deleted_at IS NULL
BEGIN
  INSERT INTO explorations_fts(rowid, title) VALUES (NEW.rid, NEW.title);
END;

CREATE TRIGGER explorations_fts_au AFTER UPDATE OF title, deleted_at ON explorations
BEGIN
  INSERT INTO explorations_fts(explorations_fts, rowid, title)
  SELECT 'delete', OLD.rid, OLD.title WHERE OLD.deleted_at IS NULL;
  INSERT INTO explorations_fts(rowid, title)
  SELECT NEW.rid, NEW.title WHERE NEW.deleted_at IS NULL;
END;

CREATE TRIGGER explorations_fts_ad AFTER DELETE ON explorations WHEN OLD.deleted_at IS NULL
BEGIN
  INSERT INTO explorations_fts(explorations_fts, rowid, title) VALUES ('delete', OLD.rid, OLD.title);
END;

CREATE TRIGGER ai_clients_written_immutable BEFORE UPDATE OF id, name, kind, created_at, origin_kind, origin_identity ON ai_clients
BEGIN
  SELECT RAISE(ABORT, 'a registered client is never changed, only removed');
END;

CREATE TRIGGER ai_clients_removed_final BEFORE UPDATE ON ai_clients
WHEN OLD.revoked_at IS NOT NULL
BEGIN
  SELECT RAISE(ABORT, 'a removed client stays removed');
END;

CREATE TRIGGER ai_clients_no_delete BEFORE DELETE ON ai_clients
BEGIN
  SELECT RAISE(ABORT, 'a client is removed, never deleted');
END;

CREATE TRIGGER ai_client_context_grants_immutable BEFORE UPDATE OF id, client_id, context_id, created_at, origin_kind, origin_identity ON ai_client_context_grants
BEGIN
  SELECT RAISE(ABORT, 'a grant is never changed, only withdrawn');
END;

CREATE TRIGGER ai_client_context_grants_withdrawn_final BEFORE UPDATE ON ai_client_context_grants
WHEN OLD.revoked_at IS NOT NULL
BEGIN
  SELECT RAISE(ABORT, 'a withdrawn grant stays withdrawn');
END;

CREATE TRIGGER ai_client_context_grants_no_delete BEFORE DELETE ON ai_client_context_grants
BEGIN
  SELECT RAISE(ABORT, 'a grant is withdrawn, never deleted');
END;

CREATE TRIGGER ai_client_access_log_no_update BEFORE UPDATE ON ai_client_access_log
BEGIN
  SELECT RAISE(ABORT, 'the access log is append-only');
END;

CREATE TRIGGER ai_client_access_log_no_delete BEFORE DELETE ON ai_client_access_log
BEGIN
  SELECT RAISE(ABORT, 'the access log is append-only');
END;

CREATE TRIGGER exploration_generation_contexts_no_update BEFORE UPDATE ON exploration_generation_contexts
BEGIN
  SELECT RAISE(ABORT, 'what a proposal draws on is never changed');
END;

CREATE TRIGGER exploration_generation_contexts_no_delete BEFORE DELETE ON exploration_generation_contexts
BEGIN
  SELECT RAISE(ABORT, 'what a proposal draws on is never deleted');
END;

CREATE TRIGGER exploration_generations_request_immutable BEFORE UPDATE OF request_id, content_hash ON exploration_generations
WHEN OLD.request_id IS NOT NEW.request_id OR OLD.content_hash IS NOT NEW.content_hash
BEGIN
  SELECT RAISE(ABORT, 'what identifies a request is never changed');
END;

CREATE TRIGGER exploration_generations_decided_final BEFORE UPDATE ON exploration_generations
WHEN OLD.status IN ('applied', 'partly_applied', 'discarded')
  AND (NEW.status IS NOT OLD.status
    OR NEW.exploration_id IS NOT OLD.exploration_id
    OR NEW.title IS NOT OLD.title
    OR NEW.edited_title IS NOT OLD.edited_title
    OR NEW.manifest IS NOT OLD.manifest
    OR NEW.findings IS NOT OLD.findings
    OR NEW.stop_reason IS NOT OLD.stop_reason
    OR NEW.error IS NOT OLD.error
    OR NEW.decided_at IS NOT OLD.decided_at
    OR NEW.budget_tokens IS NOT OLD.budget_tokens
    OR NEW.output_tokens_max IS NOT OLD.output_tokens_max)
BEGIN
  SELECT RAISE(ABORT, 'a conversion or proposal that was saved or discarded is never changed');
END;

CREATE TRIGGER exploration_generations_no_delete BEFORE DELETE ON exploration_generations
BEGIN
  SELECT RAISE(ABORT, 'what was asked for and decided is never deleted');
END;

CREATE TRIGGER exploration_note_proposals_no_delete BEFORE DELETE ON exploration_note_proposals
BEGIN
  SELECT RAISE(ABORT, 'what was proposed is never deleted');
END;

CREATE TRIGGER ai_client_context_exclusions_immutable BEFORE UPDATE OF id, client_id, context_id, created_at, origin_kind, origin_identity ON ai_client_context_exclusions
BEGIN
  SELECT RAISE(ABORT, 'an exclusion is never changed, only lifted');
END;

CREATE TRIGGER ai_client_context_exclusions_lifted_final BEFORE UPDATE ON ai_client_context_exclusions
WHEN OLD.revoked_at IS NOT NULL
BEGIN
  SELECT RAISE(ABORT, 'a lifted exclusion stays lifted (a new one is a new row)');
END;

CREATE TRIGGER ai_client_context_exclusions_no_delete BEFORE DELETE ON ai_client_context_exclusions
BEGIN
  SELECT RAISE(ABORT, 'an exclusion is lifted, never deleted');
END;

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

