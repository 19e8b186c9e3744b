-- 0026: the Knowledge search index, one vector per chunk of a note. Derived
-- data only: every row can be made again from the notes.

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

CREATE INDEX knowledge_chunks_by_notebook ON knowledge_chunks(notebook_id);

CREATE TABLE knowledge_index_meta (
  key TEXT NOT NULL PRIMARY KEY,
  value TEXT NOT NULL
) STRICT;
