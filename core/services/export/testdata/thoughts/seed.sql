-- The thought tree: answers under their question in time order, children,
-- every status, an answer to an answer and a thought beneath an answer, an
-- answer filed under two questions, loops of answers and of parents, a child
-- whose parent was deleted, and an answer to a thought of another context.
INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES
  ('ctx-thoughts-00t001', 'Thoughts', 1767225600000 + 60000 * 900, 1767225600000, 1),
  ('ctx-other-000o001', 'Other', 1767225600000 + 60000 * 800, 1767225600000, 1);

INSERT INTO entries(id, context_id, kind, body, rationale, state, resolved_at, created_at, updated_at,
                    parent_id, in_progress, considered, moved_to) VALUES
  ('q1', 'ctx-thoughts-00t001', 'question', 'Which database?', 'We need one
soon', 'open', NULL, 1767225600000 + 60000 * 1, 1, NULL, 0, 0, NULL),
  ('a2', 'ctx-thoughts-00t001', 'thought', 'Postgres', '', 'open', NULL, 1767225600000 + 60000 * 2, 1, NULL, 0, 0, NULL),
  ('a1', 'ctx-thoughts-00t001', 'observation', 'SQLite is enough', 'Not shown for an answer', 'open', NULL,
   1767225600000 + 60000 * 3, 1, NULL, 0, 0, NULL),
  ('d1', 'ctx-thoughts-00t001', 'decision', 'Use SQLite', '', 'resolved', 1767225600000 + 60000 * 50,
   1767225600000 + 60000 * 4, 1, 'q1', 0, 0, NULL),
  ('aa1', 'ctx-thoughts-00t001', 'thought', 'Agreed, for now', '', 'open', NULL, 1767225600000 + 60000 * 5, 1, NULL, 0, 0, NULL),
  ('ca1', 'ctx-thoughts-00t001', 'thought', 'Beneath an answer', '', 'open', NULL, 1767225600000 + 60000 * 6, 1, 'a1', 0, 0, NULL),
  ('x1', 'ctx-thoughts-00t001', 'thought', 'Answers a question elsewhere', '', 'open', NULL, 1767225600000 + 60000 * 7, 1,
   NULL, 0, 0, NULL),
  ('act1', 'ctx-thoughts-00t001', 'action', 'Write the schema', '', 'resolved', 1767225600000 + 60000 * 51,
   1767225600000 + 60000 * 8, 1, NULL, 0, 0, NULL),
  ('act2', 'ctx-thoughts-00t001', 'action', 'Benchmark it', 'To be
sure', 'open', NULL, 1767225600000 + 60000 * 9, 1, NULL, 1, 0, NULL),
  ('obs1', 'ctx-thoughts-00t001', 'observation', 'Looks fine', '', 'open', NULL, 1767225600000 + 60000 * 10, 1, NULL, 0, 1, NULL),
  ('mv1', 'ctx-thoughts-00t001', 'thought', 'Moved away', '', 'resolved', NULL, 1767225600000 + 60000 * 11, 1, NULL, 0, 0,
   'ctx-other-000o001'),
  ('ins1', 'ctx-thoughts-00t001', 'insight', 'Indexes matter', '', 'dropped', NULL, 1767225600000 + 60000 * 12, 1, NULL, 0, 0, NULL),
  ('f1', 'ctx-thoughts-00t001', 'fact', 'Two disks', '', 'superseded', NULL, 1767225600000 + 60000 * 13, 1, NULL, 0, 0, NULL),
  ('ml1', 'ctx-thoughts-00t001', 'thought', 'line one
line two
', '', 'open', NULL, 1767225600000 + 60000 * 14, 1, NULL, 0, 0, NULL),
  ('ch2', 'ctx-thoughts-00t001', 'question', 'Nested question', 'Why nested', 'open', NULL, 1767225600000 + 60000 * 15, 1,
   'ml1', 1, 0, NULL),
  ('ch3', 'ctx-thoughts-00t001', 'action', 'Nested action', '', 'open', NULL, 1767225600000 + 60000 * 16, 1, 'ch2', 0, 0, NULL),
  ('l1', 'ctx-thoughts-00t001', 'thought', 'Loop one', '', 'open', NULL, 1767225600000 + 60000 * 17, 1, NULL, 0, 0, NULL),
  ('l2', 'ctx-thoughts-00t001', 'thought', 'Loop two', '', 'open', NULL, 1767225600000 + 60000 * 18, 1, NULL, 0, 0, NULL),
  ('p1', 'ctx-thoughts-00t001', 'thought', 'Parent loop one', '', 'open', NULL, 1767225600000 + 60000 * 19, 1, NULL, 0, 0, NULL),
  ('p2', 'ctx-thoughts-00t001', 'thought', 'Parent loop two', '', 'open', NULL, 1767225600000 + 60000 * 20, 1, 'p1', 0, 0, NULL),
  ('qq', 'ctx-thoughts-00t001', 'question', 'Second question', '', 'open', NULL, 1767225600000 + 60000 * 21, 1, NULL, 0, 0, NULL),
  ('del1', 'ctx-thoughts-00t001', 'thought', 'Deleted parent', '', 'open', NULL, 1767225600000 + 60000 * 22, 1, NULL, 0, 0, NULL),
  ('cdel', 'ctx-thoughts-00t001', 'thought', 'Its parent was deleted', '', 'open', NULL, 1767225600000 + 60000 * 23, 1,
   'del1', 0, 0, NULL),
  ('da', 'ctx-thoughts-00t001', 'thought', 'Answers two', '', 'open', NULL, 1767225600000 + 60000 * 24, 1, NULL, 0, 0, NULL),
  ('dac', 'ctx-thoughts-00t001', 'thought', 'Under the double answer', '', 'open', NULL, 1767225600000 + 60000 * 25, 1,
   'da', 0, 0, NULL),
  ('oq', 'ctx-other-000o001', 'question', 'A question of the other context', '', 'open', NULL, 1767225600000 + 60000 * 26,
   1, NULL, 0, 0, NULL);
UPDATE entries SET parent_id = 'p2' WHERE id = 'p1';
UPDATE entries SET deleted_at = 1767225600000 WHERE id = 'del1';

INSERT INTO links(id, from_type, from_id, to_type, to_id, relation, created_at, updated_at, deleted_at) VALUES
  ('la1', 'entry', 'a1', 'entry', 'q1', 'answers', 1767225600000 + 60000 * 30, 1, NULL),
  ('la2', 'entry', 'a2', 'entry', 'q1', 'answers', 1767225600000 + 60000 * 31, 1, NULL),
  ('laa', 'entry', 'aa1', 'entry', 'a1', 'answers', 1767225600000 + 60000 * 32, 1, NULL),
  ('lx', 'entry', 'x1', 'entry', 'oq', 'answers', 1767225600000 + 60000 * 33, 1, NULL),
  ('ll1', 'entry', 'l1', 'entry', 'l2', 'answers', 1767225600000 + 60000 * 34, 1, NULL),
  ('ll2', 'entry', 'l2', 'entry', 'l1', 'answers', 1767225600000 + 60000 * 35, 1, NULL),
  ('lda1', 'entry', 'da', 'entry', 'q1', 'answers', 1767225600000 + 60000 * 36, 1, NULL),
  ('lda2', 'entry', 'da', 'entry', 'qq', 'answers', 1767225600000 + 60000 * 37, 1, NULL),
  ('lgone', 'entry', 'a2', 'entry', 'qq', 'answers', 1767225600000 + 60000 * 38, 1, 1767225600000 + 60000 * 39),
  ('lrel', 'entry', 'ml1', 'entry', 'f1', 'related', 1767225600000 + 60000 * 40, 1, NULL);
