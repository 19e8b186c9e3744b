-- Notebook folders: nested note numbers, an untitled note, a note whose parent
-- was deleted, linked thoughts of live, archived and deleted contexts, and the
-- sources of a generated note.
INSERT INTO contexts(id, title, archived_at, last_active_at, created_at, updated_at) VALUES
  ('ctx-research-0r01', 'Research', NULL, 1767225600000 + 60000 * 100, 1767225600000, 1),
  ('ctx-arch-0000r002', 'Archived [old] one', 1767225600000 + 60000 * 50, 1767225600000 + 60000 * 90, 1767225600000, 1),
  ('ctx-gone-0000g001', 'Gone context', NULL, 1767225600000 + 60000 * 80, 1767225600000, 1);
UPDATE contexts SET deleted_at = 7 WHERE id = 'ctx-gone-0000g001';

INSERT INTO entries(id, context_id, kind, body, created_at, updated_at, deleted_at) VALUES
  ('t1', 'ctx-research-0r01', 'insight', 'A linked thought whose text runs on well past the eighty characters a preview keeps
with a second line', 1767225600000 + 60000 * 1, 1, NULL),
  ('t2', 'ctx-research-0r01', 'thought', 'A thought deleted since', 1767225600000 + 60000 * 2, 1, 1767225600000),
  ('t3', 'ctx-gone-0000g001', 'thought', 'From a context that was deleted', 1767225600000 + 60000 * 3, 1, 1767225600000),
  ('t4', 'ctx-arch-0000r002', 'thought', 'Kept in the Archive', 1767225600000 + 60000 * 4, 1, NULL);
INSERT INTO refs(id, context_id, kind, title, locator, created_at, updated_at, deleted_at) VALUES
  ('ref-gone', 'ctx-research-0r01', 'url', 'A removed page', 'https://removed.example', 1, 1, 5),
  ('ref-crlf', 'ctx-research-0r01', 'text', 'Line' || char(13) || char(10) || 'break', 'quoted words', 2, 1, NULL);

INSERT INTO explorations(id, title, created_at, updated_at, deleted_at) VALUES
  ('nb-research', 'Research [draft]', 1767225600000 + 60000 * 10, 1, NULL),
  ('nb-empty', 'Empty', 1767225600000 + 60000 * 11, 1, NULL),
  ('nb-deleted', 'Deleted notebook', 1767225600000 + 60000 * 9, 1, 1767225600000);
INSERT INTO exploration_thought_links(id, exploration_id, thought_id, created_at, updated_at, deleted_at) VALUES
  ('tl1', 'nb-research', 't1', 1, 1, NULL), ('tl2', 'nb-research', 't2', 1, 1, NULL),
  ('tl3', 'nb-research', 't3', 1, 1, NULL), ('tl4', 'nb-research', 't4', 1, 1, NULL),
  ('tl5', 'nb-empty', 't1', 1, 1, 1767225600000), ('tl6', 'nb-deleted', 't1', 1, 1, NULL);

INSERT INTO exploration_notes(id, exploration_id, parent_id, title, body, position, created_at, updated_at) VALUES
  ('n-a', 'nb-research', NULL, 'A', '# A
The first note.
', 0, 1767225600000 + 60000 * 1, 1),
  ('n-b', 'nb-research', 'n-a', 'B', 'Inside A', 0, 1767225600000 + 60000 * 2, 1),
  ('n-c', 'nb-research', 'n-a', 'C', 'Also inside A', 1, 1767225600000 + 60000 * 3, 1),
  ('n-d', 'nb-research', 'n-c', ' Details [1] ', 'Inside C', 0, 1767225600000 + 60000 * 4, 1),
  ('n-u', 'nb-research', NULL, '   ', '', 1, 1767225600000 + 60000 * 5, 1),
  ('n-x', 'nb-research', NULL, 'Deleted note', 'gone', 2, 1767225600000 + 60000 * 6, 1),
  ('n-o', 'nb-research', 'n-x', 'Orphan', 'My parent was deleted', 0, 1767225600000 + 60000 * 7, 1),
  ('n-g', 'nb-research', NULL, 'Generated', 'Written by a model', 3, 1767225600000 + 60000 * 8, 1),
  ('n-other', 'nb-deleted', NULL, 'In a deleted notebook', '', 0, 1, 1);
UPDATE exploration_notes SET deleted_at = 1767225600000 WHERE id = 'n-x';

INSERT INTO exploration_note_sources(id, note_id, source_type, source_id, source_rev, context_id, created_at) VALUES
  ('s1', 'n-g', 'entry', 't1', 1, 'ctx-research-0r01', 10),
  ('s2', 'n-g', 'ref', 'ref-gone', 1, NULL, 11),
  ('s3', 'n-g', 'context', 'ctx-arch-0000r002', 1, NULL, 12),
  ('s4', 'n-g', 'exploration_note', 'n-a', 1, NULL, 13),
  ('s5', 'n-g', 'entry', 't3', 1, NULL, 14),
  ('s6', 'n-g', 'entry', 't1', 2, 'ctx-research-0r01', 15),
  ('s7', 'n-g', 'ref', 'ref-crlf', 1, NULL, 16),
  ('s8', 'n-b', 'something_else', 'x', NULL, NULL, 17);
