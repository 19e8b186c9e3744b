// The meaning half of Knowledge search: a brute-force pass over every stored
// vector of the query's model made from the live revisions of a note and its
// notebook, keeping each note's best chunk at or above the model's threshold.
#include <algorithm>
#include <bit>
#include <compare>
#include <cstring>
#include <unordered_map>

#include "core/services/knowledge_search/chunk_matrix.h"
#include "core/services/knowledge_search/held_notes.h"
#include "core/services/knowledge_search/knowledge_parts.h"
#include "core/services/knowledge_search/knowledge_statements.h"

namespace mor {

namespace {

struct BestChunk {
  std::string notebook_id;
  int64_t ordinal = 0;
  float score = 0;
};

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

namespace {

bool current(const LiveRevisions& live, const ChunkMatrix::Row& row) {
  auto note = live.notes.find(row.note_id);
  if (note == live.notes.end() || note->second != row.note_rev) return false;
  auto notebook = live.notebooks.find(row.notebook_id);
  return notebook != live.notebooks.end() && notebook->second == row.notebook_rev;
}

}  // namespace

float vector_score(std::span<const float> query, std::span<const float> stored) {
  const size_t n = std::min(stored.size(), query.size());
  float sum = 0.0f;
  for (size_t i = 0; i < n; ++i) sum += query[i] * stored[i];
  return sum;
}

namespace {

constexpr size_t kRowsScoredAtOnce = 8;

// Every row's vector_score, eight rows at a time: each row's sum still runs
// alone and in index order, so every score has the bits vector_score gives,
// but eight sums go side by side instead of each waiting on its last add.
std::vector<float> matrix_scores(std::span<const float> query, const ChunkMatrix& m) {
  std::vector<float> scores(m.rows.size());
  size_t first = 0;
  for (; first + kRowsScoredAtOnce <= m.rows.size(); first += kRowsScoredAtOnce) {
    const size_t n = std::min(m.rows[first].floats, query.size());
    bool same_length = true;
    for (size_t r = 1; r < kRowsScoredAtOnce; ++r) same_length &= std::min(m.rows[first + r].floats, query.size()) == n;
    if (!same_length) {
      for (size_t r = 0; r < kRowsScoredAtOnce; ++r) {
        scores[first + r] =
            vector_score(query, std::span(m.values).subspan((first + r) * m.dims, m.rows[first + r].floats));
      }
      continue;
    }
    float sums[kRowsScoredAtOnce] = {};
    const float* block = m.values.data() + first * m.dims;
    for (size_t i = 0; i < n; ++i) {
      for (size_t r = 0; r < kRowsScoredAtOnce; ++r) sums[r] += query[i] * block[r * m.dims + i];
    }
    std::copy_n(sums, kRowsScoredAtOnce, scores.begin() + static_cast<std::ptrdiff_t>(first));
  }
  for (; first < m.rows.size(); ++first)
    scores[first] = vector_score(query, std::span(m.values).subspan(first * m.dims, m.rows[first].floats));
  return scores;
}

}  // namespace

Status fuse_meaning_part(sql::Connection& conn, const QueryVector& query, const NoteVisible& note_visible,
                         FusionTable& table, EmbedderSlot* vectors, std::optional<uint64_t> index_writes_before) {
  // Per note: whether it may be seen (asked once), and its best chunk so far.
  struct NoteState {
    bool visible = false;
    bool kept = false;
    BestChunk best;
  };
  std::unordered_map<std::string, NoteState> notes;
  auto consider = [&](float score, std::string note_id, std::string notebook_id, int64_t ordinal) {
    if (score < query.threshold) return;
    auto [it, fresh] = notes.try_emplace(std::move(note_id));
    NoteState& note = it->second;
    if (fresh) note.visible = note_visible(notebook_id, it->first);
    if (!note.visible) return;
    // On an equal score the chunk read first stays.
    if (!note.kept || score > note.best.score) {
      note.best = {std::move(notebook_id), ordinal, score};
      note.kept = true;
    }
  };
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
    MOR_TRY(with_chunk_matrix(*vectors, conn, query.model_id, query.vector.size(), [&](const ChunkMatrix& m) -> Status {
      const std::vector<float> scores = matrix_scores(query.vector, m);
      for (size_t i = 0; i < m.rows.size(); ++i) {
        const ChunkMatrix::Row& row = m.rows[i];
        if (!(scores[i] >= query.threshold) || !current(live, row)) continue;
        consider(scores[i], row.note_id, row.notebook_id, row.ordinal);
      }
      return {};
    }, index_writes_before));
  } else {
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
      consider(score, std::move(note_id), std::move(notebook_id), ordinal);
    }
  }

  std::vector<std::pair<std::string, BestChunk>> ranked;
  for (auto& [note_id, note] : notes) {
    if (note.kept) ranked.emplace_back(note_id, std::move(note.best));
  }
  // Only the first 50 are ranked; the order is total, so a partial sort gives the same first 50.
  const size_t first = std::min(ranked.size(), kRankedListLength);
  std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(first), ranked.end(),
                    [](const auto& a, const auto& b) {
                      if (auto by_score = std::strong_order(b.second.score, a.second.score); by_score != 0)
                        return by_score < 0;
                      return a.first < b.first;
                    });
  ranked.resize(first);
  int64_t rank = 0;
  for (auto& [note_id, chunk] : ranked) {
    table.fuse_rank({.notebook_id = std::move(chunk.notebook_id),
                     .note_id = std::move(note_id),
                     .rank = ++rank,
                     .chunk = chunk.ordinal,
                     .by_meaning = true});
  }
  return {};
}

}  // namespace mor
