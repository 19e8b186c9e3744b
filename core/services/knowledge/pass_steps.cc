/*
 * Carries a note from text to stored vectors. read_pass takes pending notes, their chunks and the
 * hashes already stored from one snapshot; embed_note fills `vectors` for chunks whose hash
 * differs and leaves the others empty; write_pass stores the new vectors and only restamps the
 * rows behind the empty entries. Each note must therefore have been through embed_note with
 * success before write_pass sees it. The idle mark links passes: write_pass sets it from what the
 * reading saw, and read_pass compares it to skip looking for notes.
 */
#include "core/services/knowledge/pass_steps.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/base/hash.h"
#include "core/services/knowledge/section_test.h"
#include "core/services/knowledge_search/chunk_matrix.h"
#include "core/services/knowledge_search/held_notes.h"
#include "core/vault/read_tx.h"
#include "core/vault/write_tx.h"

namespace mor {

namespace {

// Ordinal → text_hash of the note's rows under the model.
Result<std::map<int64_t, std::string>> stored_hashes(sql::Connection& conn, const std::string& note_id,
                                                     const std::string& model_id) {
  std::map<int64_t, std::string> hashes;
  MOR_ASSIGN(auto st, conn.cached("SELECT ordinal, text_hash FROM knowledge_chunks WHERE note_id = ?1 AND model_id = ?2"));
  st.bind(1, note_id).bind(2, model_id);
  while (true) {
    MOR_ASSIGN(bool row, st.step());
    if (!row) break;
    MOR_ASSIGN(int64_t ordinal, st.integer(0));
    MOR_ASSIGN(hashes[ordinal], st.text(1));
  }
  return hashes;
}

// The held notes may still be pending: asking for that many more rows still
// finds a whole pass of the others.
Result<std::vector<NoteToIndex>> read_pending_notes(sql::Connection& conn, const std::string& model_id,
                                                    const std::unordered_set<std::string>& held) {
  std::vector<NoteToIndex> notes;
  {
    // A note is pending when it has no chunk 0 row for this model at the live revisions of both
    // note and notebook, so a new model, an edited note or a changed notebook each bring it back.
    // The id breaks ties between equal update times.
    MOR_ASSIGN(auto st, conn.cached("SELECT n.id, n.exploration_id, n.rev, x.rev, x.title, n.title, n.body "
                                    MOR_KNOWLEDGE_NOTES "WHERE " MOR_SECTION_TEST " AND NOT EXISTS "
                                    MOR_CHUNK_ZERO_CURRENT " ORDER BY n.updated_at DESC, n.id LIMIT ?2"));
    st.bind(1, model_id).bind(2, kNotesPerPass + static_cast<int64_t>(held.size()));
    // The limit leaves room for held notes, but some of those may no longer be pending, so the
    // loop itself must stop at kNotesPerPass.
    while (std::cmp_less(notes.size(), kNotesPerPass)) {
      MOR_ASSIGN(bool row, st.step());
      if (!row) break;
      NoteToIndex note;
      MOR_ASSIGN(note.note_id, st.text(0));
      if (held.contains(note.note_id)) continue;
      MOR_ASSIGN(note.notebook_id, st.text(1));
      MOR_ASSIGN(note.note_rev, st.integer(2));
      MOR_ASSIGN(note.notebook_rev, st.integer(3));
      MOR_ASSIGN(std::string notebook_title, st.text(4));
      MOR_ASSIGN(std::string note_title, st.text(5));
      MOR_ASSIGN(std::string body, st.text(6));
      note.chunks = chunk_note_text(notebook_title, note_title, body);
      notes.push_back(std::move(note));
    }
  }
  // Read after the loop but inside the same read transaction, so the hashes belong to the same
  // state as the revisions above.
  for (auto& note : notes) {
    MOR_ASSIGN(note.stored_hashes, stored_hashes(conn, note.note_id, model_id));
  }
  return notes;
}

// Little-endian 32-bit floats, as the table stores them.
std::string vector_bytes(const std::vector<float>& v) {
  std::string out(v.size() * 4, '\0');
  for (size_t i = 0; i < v.size(); ++i) {
    uint32_t bits;
    std::memcpy(&bits, &v[i], 4);
    // Lowest byte first whatever the machine's order: 1.0f has the bits 0x3F800000 and is stored
    // as 00 00 80 3F. read_rows in chunk_matrix.cc puts the bytes together in the same order.
    for (int b = 0; b < 4; ++b) out[i * 4 + b] = static_cast<char>((bits >> (8 * b)) & 0xFF);
  }
  return out;
}

// The rows a note keeps are still there as they were read: a rebuild that
// committed since it was read took them, and writing the note would leave its
// chunk 0 current beside missing rows.
Result<bool> kept_rows_stand(WriteTx& tx, const NoteToIndex& note, const std::string& model_id) {
  // With a new vector for each chunk the note relies on no stored row, so there is nothing to
  // check.
  if (std::ranges::all_of(note.vectors, [](const auto& v) { return v.has_value(); })) return true;
  MOR_ASSIGN(auto now, stored_hashes(tx.conn, note.note_id, model_id));
  for (size_t i = 0; i < note.chunks.size(); ++i) {
    if (note.vectors[i]) continue;
    auto found = now.find(static_cast<int64_t>(i));
    // The lookup with at() finds its entry because embed_note leaves a vector empty only for an
    // ordinal it found in stored_hashes. A row that is present under another hash counts as gone
    // too, since its vector belongs to other text.
    if (found == now.end() || found->second != note.stored_hashes.at(static_cast<int64_t>(i))) return false;
  }
  return true;
}

// A note whose kept rows are gone is left pending for the next pass.
Status write_note(WriteTx& tx, const NoteToIndex& note, const embed::Embedder& embedder, const std::string& model_id) {
  MOR_ASSIGN(bool stands, kept_rows_stand(tx, note, model_id));
  // Success, not an error, so that the other notes of the pass are still written.
  if (!stands) return {};
  {
    // Takes the rows of other models and the tail of a note that became shorter: from five chunks
    // to three, ordinals 3 and 4 go. It must run before the loop, because the update there names
    // no model and would otherwise reach another model's row.
    MOR_ASSIGN(auto st, tx.conn.cached(
                            "DELETE FROM knowledge_chunks WHERE note_id = ?1 AND (model_id <> ?2 OR ordinal >= ?3)"));
    MOR_TRY(st.bind(1, note.note_id).bind(2, model_id).bind(3, static_cast<int64_t>(note.chunks.size())).run());
  }
  for (size_t i = 0; i < note.chunks.size(); ++i) {
    // The text is unchanged, so the stored vector still fits and only the revisions and the
    // notebook are brought up to date. Restamping chunk 0 is what ends the note's pending state.
    if (!note.vectors[i]) {
      MOR_ASSIGN(auto st, tx.conn.cached("UPDATE knowledge_chunks SET note_rev = ?3, notebook_rev = ?4, notebook_id = ?5 "
                                         "WHERE note_id = ?1 AND ordinal = ?2"));
      st.bind(1, note.note_id).bind(2, static_cast<int64_t>(i)).bind(3, note.note_rev).bind(4, note.notebook_rev);
      MOR_TRY(st.bind(5, note.notebook_id).run());
      continue;
    }
    std::string bytes = vector_bytes(*note.vectors[i]);
    // Replacing deletes the old row and inserts another, which can get a new rowid;
    // refresh_chunk_matrix then treats it as one row gone and one added.
    MOR_ASSIGN(auto st, tx.conn.cached(
                            "INSERT OR REPLACE INTO knowledge_chunks(note_id, ordinal, notebook_id, note_rev, "
                            "notebook_rev, text_hash, model_id, dims, vector, embedded_at) "
                            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"));
    st.bind(1, note.note_id).bind(2, static_cast<int64_t>(i)).bind(3, note.notebook_id).bind(4, note.note_rev);
    // This is the hash embed_note compares in a later pass, so both must be taken from embed_text.
    st.bind(5, note.notebook_rev).bind(6, sha256_hex(note.chunks[i].embed_text)).bind(7, model_id);
    st.bind(8, static_cast<int64_t>(embedder.dimension())).bind_blob(9, bytes.data(), bytes.size());
    MOR_TRY(st.bind(10, tx.now).run());
  }
  return {};
}

// Gives the notes whose rows it removed.
Result<std::vector<std::string>> sweep_and_mark(WriteTx& tx, const std::string& model_id) {
  std::vector<std::string> swept;
  {
    // Removes rows of whatever model once their note or notebook is deleted, the notebook is no
    // longer filed in Knowledge, or the note is blank. It returns an id for each row, so a note of
    // three chunks appears three times in `swept`.
    MOR_ASSIGN(auto st, tx.conn.cached("DELETE FROM knowledge_chunks WHERE NOT EXISTS (SELECT 1 " MOR_KNOWLEDGE_NOTES
                                       "WHERE n.id = knowledge_chunks.note_id AND " MOR_SECTION_TEST ") "
                                       "RETURNING note_id"));
    for (;;) {
      MOR_ASSIGN(bool row, st.step());
      if (!row) break;
      MOR_ASSIGN(std::string note, st.text(0));
      swept.push_back(std::move(note));
    }
  }
  MOR_ASSIGN(auto st, tx.conn.cached(
                          "INSERT OR REPLACE INTO knowledge_index_meta(key, value) VALUES ('chunker', ?1), ('model', ?2)"));
  MOR_TRY(st.bind(1, kChunkerVersion).bind(2, model_id).run());
  return swept;
}

// Must match stored_settings character for character: keys in sorted order, one space between.
// Version "2" and model "m" would give "chunker=2 model=m". Otherwise each pass would find the
// settings changed and write.
std::string settings_of(const std::string& model_id) {
  return "chunker=" + std::string(kChunkerVersion) + " model=" + model_id;
}

// An emptied table gives "", which never equals settings_of, so the next pass writes the settings
// again.
Result<std::string> stored_settings(sql::Connection& conn) {
  MOR_ASSIGN(auto st, conn.cached("SELECT COALESCE(group_concat(key || '=' || value, ' '), '') FROM "
                                  "(SELECT key, value FROM knowledge_index_meta ORDER BY key)"));
  MOR_ASSIGN(bool row, st.step());
  return row ? st.text(0) : Result<std::string>(std::string());
}

// The same condition as the delete in sweep_and_mark; the two must change together, or a pass with
// nothing else to write would leave rows unswept.
Result<bool> sweep_due(sql::Connection& conn) {
  MOR_ASSIGN(auto st, conn.cached("SELECT 1 FROM knowledge_chunks WHERE NOT EXISTS (SELECT 1 " MOR_KNOWLEDGE_NOTES
                                  "WHERE n.id = knowledge_chunks.note_id AND " MOR_SECTION_TEST ") LIMIT 1"));
  return st.step();
}

// The change number alone is not enough: a rebuild records no change, but it empties the settings
// rows and so breaks the mark. The last comparison breaks it when the chunker version differs from
// the stored one.
bool mark_holds(const std::optional<IndexIdleMark>& idle, const std::string& model_id, int64_t change,
                const std::string& settings) {
  return idle && idle->model_id == model_id && idle->last_change == change && idle->stored_settings == settings &&
         settings == settings_of(model_id);
}

}  // namespace

Result<PassReading> read_pass(const Vault& vault, const std::string& model_id,
                              const std::optional<IndexIdleMark>& idle, const std::unordered_set<std::string>& held) {
  return with_read_tx(*vault.shared, [&](sql::Connection& conn) -> Result<PassReading> {
    PassReading r;
    r.model_id = model_id;
    // The change number and the settings come from the same snapshot as the notes, so a mark made
    // of them describes just the state in which nothing was pending.
    MOR_ASSIGN(r.last_change, last_recorded_change(conn));
    MOR_ASSIGN(r.stored_settings, stored_settings(conn));
    if (mark_holds(idle, model_id, r.last_change, r.stored_settings)) {
      r.still = true;
      return r;
    }
    MOR_ASSIGN(r.notes, read_pending_notes(conn, model_id, held));
    MOR_ASSIGN(r.sweep_due, sweep_due(conn));
    return r;
  });
}

Status embed_note(NoteToIndex& note, const embed::Embedder& embedder) {
  // One entry for each chunk, empty until embedded. If only chunk 1 of three changed, `ordinals`
  // is {1}, one text is sent, and entries 0 and 2 stay empty.
  note.vectors.assign(note.chunks.size(), std::nullopt);
  std::vector<size_t> ordinals;
  std::vector<std::string> texts;
  for (size_t i = 0; i < note.chunks.size(); ++i) {
    auto stored = note.stored_hashes.find(static_cast<int64_t>(i));
    if (stored != note.stored_hashes.end() && stored->second == sha256_hex(note.chunks[i].embed_text)) continue;
    ordinals.push_back(i);
    texts.push_back(note.chunks[i].embed_text);
  }
  // The note still goes to write_pass, which moves its rows to the new revisions without a call to
  // the model.
  if (texts.empty()) return {};
  auto vectors = embedder.embed_passages(texts);
  if (!vectors) return fail(CoreError::invalid(vectors.error()));
  // The count and each length are checked before a vector is stored, so a failure leaves all
  // entries empty. write_note would take those for rows to keep, so a failed note must not be
  // passed on.
  if (vectors->size() != texts.size()) return fail(CoreError::invalid(std::string(kWrongVectorSize)));
  for (const auto& v : *vectors) {
    if (v.size() != embedder.dimension()) return fail(CoreError::invalid(std::string(kWrongVectorSize)));
  }
  for (size_t k = 0; k < ordinals.size(); ++k) note.vectors[ordinals[k]] = std::move((*vectors)[k]);
  return {};
}

Result<IndexPassResult> write_pass(const Vault& vault, const embed::Embedder& embedder, const PassReading& reading,
                                   std::optional<IndexIdleMark>& idle) {
  const std::string& model_id = reading.model_id;
  // The write is made under the index's own integration identity, not the vault's actor.
  MOR_ASSIGN(Actor actor, make_actor(ActorKind::Integration, kIndexActorIdentity));
  // Nothing to embed, nothing to sweep and the settings as they are: nothing is written.
  const bool writes = !reading.notes.empty() || reading.sweep_due || reading.stored_settings != settings_of(model_id);
  if (writes) {
    std::vector<std::string> touched;
    MOR_TRY(write_tx(vault, actor, [&](WriteTx& tx) -> Status {
      for (const auto& note : reading.notes) MOR_TRY(write_note(tx, note, embedder, model_id));
      MOR_ASSIGN(touched, sweep_and_mark(tx, model_id));
      return {};
    }));
    // The chunk matrix a search holds is kept by these writes: the rows of the notes they touched, read again;
    // what searches hold of the notes is read again whole.
    for (const auto& note : reading.notes) touched.push_back(note.note_id);
    // Told after the commit and before the refresh: a search that began reading earlier can then
    // see that its freshly loaded matrix may lack these rows, and does not keep it.
    if (vault.embedder_slot) {
      tell_index_writes(*vault.embedder_slot);
      MOR_TRY(with_reader(*vault.shared, [&](sql::Connection& conn) {
        return refresh_chunk_matrix(*vault.embedder_slot, conn, model_id, touched);
      }));
    }
  }
  IndexPassResult result;
  // Counts the notes read, including one that write_note left pending.
  result.notes = reading.notes.size();
  MOR_ASSIGN(result.counts, with_reader(*vault.shared, [&](sql::Connection& conn) {
               return knowledge_index_counts(conn, model_id);
             }));
  // The mark takes the change number of the reading, not a newer one, so a change recorded since
  // then makes the next pass look again. A pass that wrote clears the mark, as more notes than fit
  // in one pass may be waiting.
  if (reading.notes.empty() && !writes)
    idle = IndexIdleMark{model_id, reading.last_change, reading.stored_settings, result.counts};
  else
    idle.reset();
  return result;
}

}  // namespace mor
