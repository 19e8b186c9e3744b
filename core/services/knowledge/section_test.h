// Which notes count as sections of Knowledge: live notes of live notebooks
// filed in Knowledge whose title or text holds a character that is not white
// space, exactly the notes that chunking gives at least one chunk. has_text
// (core/sql/text_functions.h) is the SQL side of that test; the notes are `n`
// and their notebooks `x`.
#pragma once

#define MOR_KNOWLEDGE_NOTES                                                                           \
  "FROM exploration_notes n JOIN explorations x ON x.id = n.exploration_id AND x.deleted_at IS NULL " \
  "AND x.destination = 'knowledge' "

#define MOR_SECTION_TEST "n.deleted_at IS NULL AND (has_text(n.title) OR has_text(n.body))"

// A vector of model ?1 for the note's chunk 0 at the live revisions.
#define MOR_CHUNK_ZERO_CURRENT                                                                      \
  "(SELECT 1 FROM knowledge_chunks k WHERE k.note_id = n.id AND k.ordinal = 0 AND k.model_id = ?1 " \
  "AND k.note_rev = n.rev AND k.notebook_rev = x.rev)"
