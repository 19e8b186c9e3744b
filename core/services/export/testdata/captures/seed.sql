-- captures.md: order (starred first, then newest), places, rewordings,
-- subtasks, and voice notes with their recordings.
INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES
  ('ctx-projects-0p01', 'Projects', 1767225600000 + 60000 * 100, 1767225600000, 1);
INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) VALUES
  ('e-filed', 'ctx-projects-0p01', 'thought', 'Filed as a thought', 1767225600000 + 60000 * 41, 1);
INSERT INTO captures(id, raw_text, input_mode, audio_sha256, audio_mime, triage_state, created_at, updated_at,
                     priority, done_at, in_progress, parent_id, edited_text, use_original) VALUES
  ('k01', 'Starred but old', 'text', NULL, NULL, 'inbox', 1767225600000 + 60000 * 1, 1, 1, NULL, 0, NULL, NULL, 0),
  ('k02', 'Newest plain', 'text', NULL, NULL, 'inbox', 1767225600000 + 60000 * 50, 1, 0, NULL, 0, NULL, NULL, 0),
  ('k03', 'Filed as a thought', 'text', NULL, NULL, 'filed', 1767225600000 + 60000 * 40, 1, 0, NULL, 0, NULL, NULL, 0),
  ('k04', 'Filed, context unknown', 'text', NULL, NULL, 'filed', 1767225600000 + 60000 * 39, 1, 0, NULL, 0, NULL, NULL, 0),
  ('k05', 'Put away', 'text', NULL, NULL, 'dismissed', 1767225600000 + 60000 * 38, 1, 0, 1767225600000 + 60000 * 60, 0, NULL, NULL, 0),
  ('k06', 'Working on it', 'text', NULL, NULL, 'inbox', 1767225600000 + 60000 * 37, 1, 0, NULL, 1, NULL, NULL, 0),
  ('k07', 'orignal wording', 'text', NULL, NULL, 'inbox', 1767225600000 + 60000 * 36, 1, 0, NULL, 0, NULL, 'original wording', 0),
  ('k08', 'keep this', 'text', NULL, NULL, 'inbox', 1767225600000 + 60000 * 35, 1, 0, NULL, 0, NULL, 'not this', 1),
  ('k09', 'A subtask', 'text', NULL, NULL, 'inbox', 1767225600000 + 60000 * 34, 1, 0, NULL, 0, 'k06', NULL, 0),
  ('k10', '', 'voice', '7777aaaa00000000000000000000000000000000000000000000000000000000', 'audio/ogg;codecs=opus', 'inbox', 1767225600000 + 60000 * 33, 1, 0, NULL, 0, NULL, NULL, 0),
  ('k11', 'Spoken words', 'voice', '8888bbbb00000000000000000000000000000000000000000000000000000000', 'audio/webm', 'inbox', 1767225600000 + 60000 * 32, 1, 0, NULL, 0, NULL, NULL, 0),
  ('k12', 'No mime', 'voice', '9999cccc00000000000000000000000000000000000000000000000000000000', NULL, 'inbox', 1767225600000 + 60000 * 31, 1, 0, NULL, 0, NULL, NULL, 0),
  ('k13', 'Lost recording', 'voice', 'aaaadddd00000000000000000000000000000000000000000000000000000000', 'audio/ogg', 'inbox', 1767225600000 + 60000 * 30, 1, 0, NULL, 0, NULL, NULL, 0),
  ('k14', 'Under a voice note', 'text', NULL, NULL, 'inbox', 1767225600000 + 60000 * 29, 1, 0, NULL, 0, 'k10', NULL, 0),
  ('k16', 'A parent task whose first line is rather long, longer than sixty characters for sure
second line', 'text', NULL, NULL, 'inbox', 1767225600000 + 60000 * 28, 1, 0, NULL, 0, NULL, NULL, 0),
  ('k15', 'Under the long one', 'text', NULL, NULL, 'inbox', 1767225600000 + 60000 * 27, 1, 0, NULL, 0, 'k16', NULL, 0),
  ('k17', 'Deleted', 'text', NULL, NULL, 'inbox', 1767225600000 + 60000 * 26, 1, 0, NULL, 0, NULL, NULL, 0),
  ('k18', 'Line one' || char(13) || char(10) || 'Line two' || char(10), 'text', NULL, NULL, 'inbox', 1767225600000 + 60000 * 25, 1, 0, NULL, 0, NULL, NULL, 0),
  ('k19', 'Same recording again', 'voice', '7777aaaa00000000000000000000000000000000000000000000000000000000', 'audio/ogg;codecs=opus', 'inbox', 1767225600000 + 60000 * 24, 1, 0, NULL, 0, NULL, NULL, 0),
  ('k20', 'Starred and new', 'text', NULL, NULL, 'inbox', 1767225600000 + 60000 * 20, 1, 1, NULL, 0, NULL, NULL, 0);
UPDATE captures SET deleted_at = 5 WHERE id = 'k17';
INSERT INTO links(id, from_type, from_id, to_type, to_id, relation, created_at, updated_at) VALUES
  ('lk', 'entry', 'e-filed', 'capture', 'k03', 'derived_from', 1767225600000 + 60000 * 42, 1);
