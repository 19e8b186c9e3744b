-- Context files: fields, a parent, folder paths, finished and archived
-- contexts in the Archive's order, checkpoints and connections.
INSERT INTO folders(id, parent_id, name, created_at, updated_at) VALUES
  ('f-work', NULL, 'Work', 1, 1), ('f-clients', 'f-work', 'Clients', 1, 1), ('f-larkspur', 'f-clients', 'Larkspur', 1, 1),
  ('f-gone', NULL, 'Gone', 1, 1), ('f-orphan', 'f-gone', 'Orphan folder', 1, 1), ('f-old', NULL, 'Old', 1, 1);
UPDATE folders SET deleted_at = 5 WHERE id = 'f-gone';
UPDATE folders SET archived_at = 5 WHERE id = 'f-old';

INSERT INTO contexts(id, parent_id, title, description, current_state, next_action, scratchpad, outcome, finished,
                     folder_id, archived_at, last_active_at, created_at, updated_at) VALUES
  ('ctx-parent-00p001', NULL, 'Parent project', 'Two lines
of text', 'Waiting
on review', 'Call Ana', '- item one
- item two', '', NULL, NULL, NULL, 1767225600000 + 60000 * 600, 1767225600000, 1767225600000),
  ('ctx-child-000c001', 'ctx-parent-00p001', 'Child', '', '', '', '', 'Shipped on time', 'completed', 'f-larkspur', NULL,
   1767225600000 + 60000 * 500, 1767225600000 + 60000 * 10, 1767225600000),
  ('ctx-gaveup-0g0001', NULL, 'Gave up', '', '', '', '', '', 'abandoned', 'f-orphan', NULL,
   1767225600000 + 60000 * 400, 1767225600000, 1767225600000),
  ('ctx-abandon-0a002', NULL, 'abandoned thing', '', '', '', '', '', 'abandoned', NULL, 1767225600000 + 60000 * 30,
   1767225600000 + 60000 * 1, 1767225600000, 1767225600000),
  ('ctx-oldwork-0a001', NULL, 'Old work', '', '', '', '', '', 'completed', NULL, 1767225600000 + 60000 * 20,
   1767225600000 + 60000 * 2, 1767225600000, 1767225600000),
  ('ctx-zeta-0000a003', NULL, 'Zeta', '', '', '', '', '', NULL, 'f-old', 1767225600000 + 60000 * 20,
   1767225600000 + 60000 * 3, 1767225600000, 1767225600000),
  ('ctx-under-arch-01', 'ctx-abandon-0a002', 'Under an archived parent', '', '', '', '', '', NULL, NULL, NULL,
   1767225600000 + 60000 * 300, 1767225600000, 1767225600000),
  ('ctx-elsewhere-001', NULL, 'Elsewhere', '', '', '', '', '', NULL, NULL, NULL,
   1767225600000 + 60000 * 200, 1767225600000, 1767225600000),
  ('ctx-deleted-00001', NULL, 'Deleted', '', '', '', '', '', NULL, NULL, NULL,
   1767225600000 + 60000 * 100, 1767225600000, 1767225600000);
UPDATE contexts SET deleted_at = 9 WHERE id = 'ctx-deleted-00001';

INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) VALUES
  ('e-child-1', 'ctx-child-000c001', 'thought', 'Cited the parent', 1767225600000 + 60000 * 11, 1),
  ('e-parent-1', 'ctx-parent-00p001', 'thought', 'A thought of the parent', 1767225600000 + 60000 * 12, 1);
INSERT INTO captures(id, raw_text, created_at, updated_at) VALUES
  ('k-linked', 'Came from the inbox', 1767225600000 + 60000 * 13, 1);

INSERT INTO links(id, from_type, from_id, to_type, to_id, relation, created_at, updated_at) VALUES
  ('l1', 'context', 'ctx-parent-00p001', 'context', 'ctx-child-000c001', 'related', 1767225600000 + 60000 * 20, 1),
  ('l2', 'context', 'ctx-child-000c001', 'capture', 'k-linked', 'derived_from', 1767225600000 + 60000 * 21, 1),
  ('l3', 'entry', 'e-parent-1', 'context', 'ctx-child-000c001', 'cites', 1767225600000 + 60000 * 22, 1),
  ('l4', 'context', 'ctx-child-000c001', 'context', 'ctx-elsewhere-001', 'evolved_from', 1767225600000 + 60000 * 23, 1),
  ('l5', 'entry', 'e-child-1', 'context', 'ctx-elsewhere-001', 'related', 1767225600000 + 60000 * 24, 1),
  ('l6', 'context', 'ctx-child-000c001', 'context', 'ctx-deleted-00001', 'supersedes', 1767225600000 + 60000 * 25, 1);

INSERT INTO checkpoints(id, context_id, kind, note, snapshot, snapshot_version, created_at, updated_at) VALUES
  ('k-manual', 'ctx-child-000c001', 'manual', 'Left off here
second line',
   '{"v":1,"content_hash":"x","context":{"title":"Child","description":"","finished":null,"current_state":"","next_action":"Draft the reply","scratchpad":"","outcome":""},"open_questions":[{"id":"q1","kind":"question","body":"Which vendor?","rationale":"","state":"open"},{"id":"q2","kind":"question","body":"When\nto ship?","rationale":"","state":"open","in_progress":true}],"active_decisions":[],"open_actions":[],"entries_since_previous":[],"refs":[]}',
   1, 1767225600000 + 60000 * 30, 1),
  ('k-complete', 'ctx-child-000c001', 'complete', '',
   '{"refs":[],"v":2,"context":{"title":"Child","description":"","finished":"completed","current_state":"","next_action":"","scratchpad":"","outcome":"Shipped on time","status":"old"},"open_questions":[],"active_decisions":[],"open_actions":[],"entries_since_previous":[]}',
   1, 1767225600000 + 60000 * 40, 1),
  ('k-auto', 'ctx-child-000c001', 'auto', 'Auto note',
   '{"v":1,"context":{"title":"Child","description":"","current_state":"","next_action":"","scratchpad":"","outcome":""},"open_questions":[],"active_decisions":[],"open_actions":[],"entries_since_previous":[],"refs":[]}',
   1, 1767225600000 + 60000 * 40, 1);
