-- Bodies that open or close with a code fence inside list items.
INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES
  ('ctx-fences-00f001', 'Fences', 1767225600000, 1767225600000, 1);
INSERT INTO entries(id, context_id, kind, body, state, created_at, updated_at, parent_id, in_progress) VALUES
  ('act', 'ctx-fences-00f001', 'action', '```sh
make all
```', 'open', 1767225600000 + 60000 * 1, 1, NULL, 1),
  ('done', 'ctx-fences-00f001', 'action', '   ~~~
indented fence
~~~
', 'resolved', 1767225600000 + 60000 * 2, 1, NULL, 0),
  ('plain', 'ctx-fences-00f001', 'thought', 'Text first
```
code last
```', 'open', 1767225600000 + 60000 * 3, 1, NULL, 0),
  ('q', 'ctx-fences-00f001', 'question', 'How to build?', 'open', 1767225600000 + 60000 * 4, 1, NULL, 0),
  ('ans', 'ctx-fences-00f001', 'thought', '```
cmake --build
```', 'open', 1767225600000 + 60000 * 5, 1, NULL, 0),
  ('kid', 'ctx-fences-00f001', 'decision', '```
use ninja
```', 'resolved', 1767225600000 + 60000 * 6, 1, 'q', 0),
  ('four', 'ctx-fences-00f001', 'action', '    ```
four spaces is code, not a fence
    ```', 'open', 1767225600000 + 60000 * 7, 1, NULL, 0);
INSERT INTO links(id, from_type, from_id, to_type, to_id, relation, created_at, updated_at) VALUES
  ('l', 'entry', 'ans', 'entry', 'q', 'answers', 1767225600000 + 60000 * 8, 1);
