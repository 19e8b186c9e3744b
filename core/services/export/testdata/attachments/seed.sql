-- References: attachment names, shared copies, a missing stored file, names that
-- share a prefix and a title, image lines, web links with brackets and spaces.
INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES
  ('ctx-attach-00a001', 'Attachments', 1767225600000 + 60000 * 100, 1767225600000, 1),
  ('ctx-second-00a002', 'Second', 1767225600000 + 60000 * 90, 1767225600000, 1);
INSERT INTO refs(id, context_id, kind, title, locator, mime, created_at, updated_at) VALUES
  ('r01', 'ctx-attach-00a001', 'attachment', 'a/b report.pdf', '1111aaaa00000000000000000000000000000000000000000000000000000000', 'application/pdf', 1767225600000 + 60000 * 1, 1),
  ('r02', 'ctx-attach-00a001', 'attachment', 'a/b report.pdf', '1111aaaa00000000000000000000000000000000000000000000000000000000', 'application/pdf', 1767225600000 + 60000 * 2, 1),
  ('r03', 'ctx-attach-00a001', 'attachment', 'shot (1)#2.png', '2222bbbb00000000000000000000000000000000000000000000000000000000', 'image/png', 1767225600000 + 60000 * 3, 1),
  ('r04', 'ctx-attach-00a001', 'attachment', 'missing.txt', '3333cccc00000000000000000000000000000000000000000000000000000000', 'text/plain', 1767225600000 + 60000 * 4, 1),
  ('r05', 'ctx-attach-00a001', 'attachment', 'same.txt', '4444dddd00000000000000000000000000000000000000000000000000000000', 'text/plain', 1767225600000 + 60000 * 5, 1),
  ('r06', 'ctx-attach-00a001', 'attachment', 'same.txt', '4444dddd10000000000000000000000000000000000000000000000000000000', 'text/plain', 1767225600000 + 60000 * 6, 1),
  ('r07', 'ctx-attach-00a001', 'attachment', 'A/B Report.pdf', '1111aaaa00000000000000000000000000000000000000000000000000000000', 'application/pdf', 1767225600000 + 60000 * 7, 1),
  ('r08', 'ctx-attach-00a001', 'attachment', 'back\slash 1.TXT', '5555eeee00000000000000000000000000000000000000000000000000000000', 'IMAGE/PNG', 1767225600000 + 60000 * 8, 1),
  ('r09', 'ctx-attach-00a001', 'attachment', '', '6666ffff00000000000000000000000000000000000000000000000000000000', NULL, 1767225600000 + 60000 * 9, 1),
  ('r10', 'ctx-attach-00a001', 'url', '[draft] page', 'https://example.com/a b(1)?q=1#top', NULL, 1767225600000 + 60000 * 10, 1),
  ('r11', 'ctx-attach-00a001', 'url', '', 'https://example.com/plain', NULL, 1767225600000 + 60000 * 11, 1),
  ('r12', 'ctx-attach-00a001', 'file', 'Notes', '/home/me/notes.txt', NULL, 1767225600000 + 60000 * 12, 1),
  ('r13', 'ctx-attach-00a001', 'text', '', 'Remember the milk', NULL, 1767225600000 + 60000 * 13, 1),
  ('r14', 'ctx-attach-00a001', 'url', 'Deleted link', 'https://gone.example', NULL, 1767225600000 + 60000 * 14, 1),
  ('r15', 'ctx-second-00a002', 'attachment', 'a/b report.pdf', '1111aaaa00000000000000000000000000000000000000000000000000000000', 'application/pdf', 1767225600000 + 60000 * 15, 1),
  ('r16', 'ctx-second-00a002', 'attachment', 'same.txt', '4444dddd10000000000000000000000000000000000000000000000000000000', 'image/jpeg', 1767225600000 + 60000 * 16, 1);
UPDATE refs SET deleted_at = 5 WHERE id = 'r14';
