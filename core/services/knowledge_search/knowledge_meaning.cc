// The meaning half of Knowledge search: a brute-force pass over every stored
// vector of the query's model made from the live revisions of a note and its
// notebook, keeping each note's best chunk at or above the model's threshold.
#include <algorithm>
#include <bit>
#include <compare>
#include <cstring>
#include <deque>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "core/services/knowledge_search/chunk_matrix.h"
#include "core/services/knowledge_search/held_notes.h"
#include "core/services/knowledge_search/knowledge_parts.h"
#include "core/services/knowledge_search/knowledge_statements.h"
#include "core/services/knowledge_search/row_notes.h"

namespace mor {

namespace {

float little_endian_float(const unsigned char* p) {
  uint32_t bits = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  return std::bit_cast<float>(bits);
}

}  // namespace

float stored_vector_score(std::span<const float> query, std::span<const unsigned char> stored) {
  const size_t n = std::min(stored.size() / sizeof(float), query.size());
  float sum = 0.0f;
  for (size_t i = 0; i < n; ++i) sum += query[i] * little_endian_float(stored.data() + i * sizeof(float));
  return sum;
}

float vector_score(std::span<const float> query, std::span<const float> stored) {
  const size_t n = std::min(stored.size(), query.size());
  float sum = 0.0f;
  for (size_t i = 0; i < n; ++i) sum += query[i] * stored[i];
  return sum;
}

namespace {

// Row r's vector_score, read float by float out of its block.
float row_score(std::span<const float> query, const ChunkMatrix& m, size_t r) {
  const size_t n = std::min(m.rows[r].floats, query.size());
  float sum = 0.0f;
  for (size_t i = 0; i < n; ++i) sum += query[i] * m.at(r, i);
  return sum;
}

// Every row's vector_score, a block of eight rows at a time: each row's sum
// still runs alone and in index order, so every score has the bits
// vector_score gives, but the block's eight sums go side by side, one
// contiguous load of eight floats a step.
std::vector<float> matrix_scores(std::span<const float> query, const ChunkMatrix& m) {
  constexpr size_t kRows = ChunkMatrix::kBlockRows;
  std::vector<float> scores(m.rows.size());
  size_t first = 0;
  for (; first + kRows <= m.rows.size(); first += kRows) {
    const size_t n = std::min(m.rows[first].floats, query.size());
    bool same_length = true;
    for (size_t r = 1; r < kRows; ++r) same_length &= std::min(m.rows[first + r].floats, query.size()) == n;
    if (!same_length) {
      for (size_t r = 0; r < kRows; ++r) scores[first + r] = row_score(query, m, first + r);
      continue;
    }
    float sums[kRows] = {};
    const float* block = m.block(first);
    for (size_t i = 0; i < n; ++i) {
      const float q = query[i];
      const float* floats = block + i * kRows;
      for (size_t r = 0; r < kRows; ++r) sums[r] += q * floats[r];
    }
    std::copy_n(sums, kRows, scores.begin() + static_cast<std::ptrdiff_t>(first));
  }
  for (; first < m.rows.size(); ++first) scores[first] = row_score(query, m, first);
  return scores;
}

}  // namespace

namespace {

// Each note's best chunk, as the two ways of reading the rows keep it.
struct KeptChunk {
  std::string_view note_id;
  std::string_view notebook_id;
  int64_t ordinal;
  float score;
};

// The first 50 notes by score (greater first, IEEE total order), then note id, fused by rank.
void fuse_best_chunks(std::vector<KeptChunk>& kept, FusionTable& table) {
  // The order is total, so a partial sort gives the same first 50.
  const size_t first = std::min(kept.size(), kRankedListLength);
  std::partial_sort(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(first), kept.end(),
                    [](const KeptChunk& a, const KeptChunk& b) {
                      if (auto by_score = std::strong_order(b.score, a.score); by_score != 0) return by_score < 0;
                      return a.note_id < b.note_id;
                    });
  int64_t rank = 0;
  for (size_t i = 0; i < first; ++i) {
    table.fuse_rank({.notebook_id = std::string(kept[i].notebook_id),
                     .note_id = std::string(kept[i].note_id),
                     .rank = ++rank,
                     .chunk = kept[i].ordinal,
                     .by_meaning = true});
  }
}

// Each note's best chunk at or above the threshold among the chunks offered,
// the caller's visibility asked once per note. Ids are held as views: into
// the matrix while it is held, else into the strings kept here.
class BestChunks {
 public:
  BestChunks(const NoteVisible& note_visible, float threshold) : note_visible_(note_visible), threshold_(threshold) {}

  void consider(float score, std::string_view note_id, std::string_view notebook_id, int64_t ordinal) {
    if (score < threshold_) return;
    auto [it, fresh] = notes_.try_emplace(note_id);
    NoteState& note = it->second;
    if (fresh) note.visible = note_visible_(notebook_id, note_id);
    if (!note.visible) return;
    // On an equal score the chunk read first stays.
    if (!note.kept || score > note.score) {
      note.notebook_id = notebook_id;
      note.ordinal = ordinal;
      note.score = score;
      note.kept = true;
    }
  }

  // For ids read from a statement, which the views must outlive.
  std::string_view keep(std::string id) { return owned_.emplace_back(std::move(id)); }

  void fuse_into(FusionTable& table) const {
    std::vector<KeptChunk> kept;
    for (const auto& [note_id, note] : notes_) {
      if (note.kept) kept.push_back({note_id, note.notebook_id, note.ordinal, note.score});
    }
    fuse_best_chunks(kept, table);
  }

 private:
  struct NoteState {
    bool visible = false;
    bool kept = false;
    std::string_view notebook_id;
    int64_t ordinal = 0;
    float score = 0;
  };
  const NoteVisible& note_visible_;
  float threshold_;
  std::unordered_map<std::string_view, NoteState> notes_;
  std::deque<std::string> owned_;
};

// The same over the matrix's rows, each note found by its place (row_notes.h).
class BestRows {
 public:
  BestRows(const NoteVisible& note_visible, const ChunkMatrix& m, const RowNotes& notes)
      : note_visible_(note_visible), m_(m), row_notes_(notes), notes_(notes.row_of_note.size()) {}

  void consider(float score, size_t r) {
    NoteState& note = notes_[row_notes_.note_of_row[r]];
    const ChunkMatrix::Row& row = m_.rows[r];
    if (!note.asked) {
      note.visible = note_visible_(row.notebook_id, row.note_id);
      note.asked = true;
    }
    if (!note.visible) return;
    // On an equal score the chunk read first stays.
    if (!note.kept || score > note.score) {
      note.row = r;
      note.score = score;
      note.kept = true;
    }
  }

  void fuse_into(FusionTable& table) const {
    std::vector<KeptChunk> kept;
    for (const NoteState& note : notes_) {
      if (!note.kept) continue;
      const ChunkMatrix::Row& row = m_.rows[note.row];
      kept.push_back({row.note_id, row.notebook_id, row.ordinal, note.score});
    }
    fuse_best_chunks(kept, table);
  }

 private:
  struct NoteState {
    bool asked = false;
    bool visible = false;
    bool kept = false;
    size_t row = 0;
    float score = 0;
  };
  const NoteVisible& note_visible_;
  const ChunkMatrix& m_;
  const RowNotes& row_notes_;
  std::vector<NoteState> notes_;
};

}  // namespace

Status fuse_meaning_part(sql::Connection& conn, const QueryVector& query, const NoteVisible& note_visible,
                         FusionTable& table, EmbedderSlot* vectors, std::optional<uint64_t> index_writes_before) {
  if (vectors) {
    // The same rows as the statement below, scored in one pass over the matrix held in memory.
    std::shared_ptr<const HeldNotes> held;
    LiveRevisions read;
    if (index_writes_before) {
      MOR_ASSIGN(held, held_notes(*vectors, conn, query.model_id, *index_writes_before));
    } else {
      MOR_ASSIGN(read, read_live_revisions(conn));
    }
    const LiveRevisions& live = held ? held->live : read;
    return with_chunk_matrix(*vectors, conn, query.model_id, query.vector.size(), [&](const ChunkMatrix& m) -> Status {
      std::shared_ptr<const RowNotes> kept;
      RowNotes once;
      if (held) {
        kept = held_row_notes(*vectors, m, held);
      } else {
        once = read_row_notes(m, live);
      }
      const RowNotes& notes = kept ? *kept : once;
      const std::vector<float> scores = matrix_scores(query.vector, m);
      BestRows best(note_visible, m, notes);
      for (size_t i = 0; i < m.rows.size(); ++i) {
        if (!(scores[i] >= query.threshold) || !notes.current[i]) continue;
        best.consider(scores[i], i);
      }
      // Inside the matrix's lock: the views point into its rows.
      best.fuse_into(table);
      return {};
    }, index_writes_before);
  }
  BestChunks best(note_visible, query.threshold);
  MOR_ASSIGN(auto stmt, conn.cached(kChunkVectorsSql));
  stmt.bind(1, query.model_id).bind(2, static_cast<int64_t>(query.vector.size()));
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) break;
    MOR_ASSIGN(auto bytes, stmt.blob(3));
    const float score = stored_vector_score(query.vector, bytes);
    if (score < query.threshold) continue;
    MOR_ASSIGN(std::string note_id, stmt.text(0));
    MOR_ASSIGN(std::string notebook_id, stmt.text(1));
    MOR_ASSIGN(int64_t ordinal, stmt.integer(2));
    best.consider(score, best.keep(std::move(note_id)), best.keep(std::move(notebook_id)), ordinal);
  }
  best.fuse_into(table);
  return {};
}

}  // namespace mor
