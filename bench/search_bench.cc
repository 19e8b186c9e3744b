// Global and Knowledge search on a seeded vault: 100,000 thoughts over 2,000
// contexts, 10,000 captures, 10,000 notes in 500 notebooks in Knowledge with
// 20,000 vectors of 384 floats, seeded by bulk SQL. The test model's vectors
// all lie in one orthant, so every stored vector passes the threshold: the
// meaning pass keeps a best chunk for every note, its worst case.
//   search/{rare,mid,common}            search_vault against its seven statements
//   search_bare/{rare,mid,common}       run bare: same match, ranking, snippets, limit
//   knowledge_search/{rare,mid,common}  ranking, hits and counts with the query vector made beforehand
//   knowledge_search/{..}/held:1       the same scoring the chunk matrix held in memory, the revisions and counts held
//   knowledge_bare/{rare,mid,common}    the word statements and the chunk statement stepping every vector
//   knowledge_bare_held/{..}            the word statements and one cosine of every vector held in memory
//   knowledge_word_weights/{..}        the weight of every note the word finds, the full-text index's least work
//   knowledge_search_indexing/mid       the statement's search while another thread commits index passes
// Run: build/bin/search_bench --benchmark_format=json
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_vault.h"
#include "core/services/knowledge/index_counts.h"
#include "core/services/knowledge_search/chunk_matrix.h"
#include "core/services/knowledge_search/held_notes.h"
#include "core/services/knowledge_search/knowledge_hits.h"
#include "core/services/knowledge_search/knowledge_parts.h"
#include "core/services/knowledge_search/knowledge_statements.h"
#include "core/services/knowledge_search/query_knowledge.h"
#include "core/services/search/search_terms.h"
#include "core/services/search/search_vault.h"
#include "core/testing/temp_dir.h"
#include "core/testing/test_embedder.h"
#include "core/vault/read_tx.h"

namespace {

using mor::bench::must;
using mor::bench::numbers;

using Clock = std::chrono::steady_clock;

constexpr size_t kDims = 384;
// Ten rows of each kind hold the rare word, one in a hundred the mid word, all the common one.
const char* const kTerms[] = {"zircon", "amber", "seeded"};

// The words of row i: the common word always, the mid one every 100th row, the rare one every 10,000th.
std::string words(const std::string& total) {
  return "'seeded words ' || i || CASE WHEN i % 100 = 3 THEN ' amber' ELSE '' END || "
         "CASE WHEN i % (" + total + " / 10) = 7 THEN ' zircon' ELSE '' END || ' and a few more for the index'";
}

mor::testing::TestEmbedder& model() {
  static mor::testing::TestEmbedder embedder(kDims);
  return embedder;
}

mor::Vault& seeded_vault() {
  static std::unique_ptr<mor::testing::TempDir> dir;
  static mor::Vault vault;
  if (dir) return vault;
  dir = std::make_unique<mor::testing::TempDir>();
  vault = *mor::open_vault(dir->path() / "vault", "bench");
  auto& w = vault.shared->writer;
  must(w, "BEGIN");
  must(w, numbers(2000) + "INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) "
                          "SELECT printf('ctx-%05d', i), 'Context ' || i, i, i, i FROM n");
  must(w, numbers(100000) + "INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) "
                            "SELECT printf('seed-%06d', i), printf('ctx-%05d', i % 2000), 'thought', " +
              words("100000") + ", i, i FROM n");
  must(w, numbers(10000) + "INSERT INTO captures(id, raw_text, created_at, updated_at) "
                           "SELECT printf('cap-%05d', i), " + words("10000") + ", i, i FROM n");
  must(w, numbers(500) + "INSERT INTO explorations(id, title, destination, created_at, updated_at) "
                         "SELECT printf('nb-%03d', i), 'Notebook ' || i, 'knowledge', i, i FROM n");
  must(w, numbers(10000) + "INSERT INTO exploration_notes(id, exploration_id, title, body, position, created_at, "
                           "updated_at) SELECT printf('note-%05d', i), printf('nb-%03d', i % 500), 'Note ' || i, " +
              words("10000") + ", i / 500, i, i FROM n");
  auto insert = *w.prepare(
      "INSERT INTO knowledge_chunks(note_id, ordinal, notebook_id, note_rev, notebook_rev, text_hash, model_id, dims, "
      "vector, embedded_at) VALUES (?1, ?2, ?3, 1, 1, 'h', ?4, ?5, ?6, 1)");
  for (int i = 0; i < 10000; ++i) {
    char note[16], notebook[16];
    std::snprintf(note, sizeof note, "note-%05d", i);
    std::snprintf(notebook, sizeof notebook, "nb-%03d", i % 500);
    for (int ordinal = 0; ordinal < 2; ++ordinal) {
      auto v = *model().embed_passages({std::string(note) + " chunk " + std::to_string(ordinal)});
      insert.reset();
      insert.bind(1, note).bind(2, ordinal).bind(3, notebook).bind(4, model().model_id());
      insert.bind(5, static_cast<int64_t>(kDims)).bind_blob(6, v[0].data(), v[0].size() * sizeof(float));
      if (!insert.run()) std::abort();
    }
  }
  must(w, "COMMIT");
  return vault;
}

mor::QueryVector query_vector(std::string_view text) {
  return {model().model_id(), *model().embed_query_text(text), model().match_threshold()};
}

// Reads every column of every row, as a caller of the bare statement would.
int64_t step_all(mor::sql::Statement& stmt) {
  int64_t bytes = 0;
  while (*stmt.step()) {
    for (int c = 0; c < stmt.column_count(); ++c) bytes += sqlite3_column_bytes(stmt.raw(), c);
  }
  return bytes;
}

void BM_Search(benchmark::State& state) {
  mor::Vault& vault = seeded_vault();
  const char* term = kTerms[state.range(0)];
  std::vector<double> micros;
  for (auto _ : state) {
    auto t0 = Clock::now();
    auto r = mor::search_vault(vault, term, 8, false);
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    benchmark::DoNotOptimize(r);
  }
  mor::bench::report_percentiles(state, micros);
}

void BM_SearchBare(benchmark::State& state) {
  mor::Vault& vault = seeded_vault();
  const std::string match = *mor::fts_prefix_terms(kTerms[state.range(0)]);
  std::vector<double> micros;
  for (auto _ : state) {
    auto t0 = Clock::now();
    int64_t bytes = mor::with_reader(*vault.shared, [&](mor::sql::Connection& conn) {
      int64_t n = 0;
      for (const mor::SearchStatement& s : mor::search_statements(false)) {
        auto stmt = *conn.cached(s.sql);
        stmt.bind(1, match).bind(2, int64_t{8});
        n += step_all(stmt);
      }
      return n;
    });
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    benchmark::DoNotOptimize(bytes);
  }
  mor::bench::report_percentiles(state, micros);
}

// `held`: as knowledge_search does, the meaning half scores the chunk matrix held in memory and the revisions and
// counts are those the slot holds; else the statements.
mor::Result<size_t> knowledge_read(mor::Vault& vault, std::string_view text, const mor::QueryVector& vector,
                                   bool held = true) {
  const mor::NoteVisible everything = [](std::string_view, std::optional<std::string_view>) { return true; };
  std::optional<uint64_t> writes_before;
  if (held) writes_before = mor::told_index_writes(*vault.embedder_slot);
  return mor::with_read_tx(*vault.shared, [&](mor::sql::Connection& conn) -> mor::Result<size_t> {
    MOR_ASSIGN(auto candidates, mor::query_knowledge(conn, text, vector, 12, everything,
                                                     held ? vault.embedder_slot.get() : nullptr, writes_before));
    auto title_of = [&conn](std::string_view id) { return mor::notebook_title_of(conn, id); };
    MOR_ASSIGN(auto hits, mor::complete_knowledge_hits(conn, candidates, title_of, std::nullopt));
    mor::KnowledgeIndexCounts counts;
    if (held) {
      MOR_ASSIGN(auto notes, mor::held_notes(*vault.embedder_slot, conn, vector.model_id, *writes_before));
      counts = notes->counts;
    } else {
      MOR_ASSIGN(counts, mor::knowledge_index_counts(conn, vector.model_id));
    }
    return hits.size() + static_cast<size_t>(counts.pending());
  });
}

// The statements of the word half stepped bare: every match's weight, the note behind each of the first
// fifty rows and their snippets, and the title statement. The bytes they read.
float word_rows(mor::sql::Connection& conn, const std::string& match) {
  auto weights = *conn.cached(mor::kNoteWeightsSql);
  weights.bind(1, match);
  std::vector<int64_t> rowids;
  float total = 0;
  while (*weights.step()) {
    if (rowids.size() < mor::kRankedListLength) rowids.push_back(*weights.integer(0));
    total += static_cast<float>(*weights.real(1));
  }
  std::string ids = "[";
  for (int64_t rowid : rowids) {
    auto note = *conn.cached(mor::kNoteOfRowSql);
    note.bind(1, rowid);
    total += static_cast<float>(step_all(note));
    ids += (ids.size() > 1 ? "," : "") + std::to_string(rowid);
  }
  if (!rowids.empty()) {
    auto snippets = *conn.cached(mor::kNoteSnippetsSql);
    const auto [least, greatest] = std::ranges::minmax(rowids);
    snippets.bind(1, match).bind(2, ids + "]").bind(3, least).bind(4, greatest);
    total += static_cast<float>(step_all(snippets));
  }
  auto titles = *conn.cached(mor::kTitleRowsSql);
  titles.bind(1, match).bind(2, mor::kTitleRowsRead);
  return total + static_cast<float>(step_all(titles));
}

// Arg held: 1 scores the chunk matrix held in memory (loaded before the timing), 0 steps the chunk statement.
void BM_KnowledgeSearch(benchmark::State& state) {
  mor::Vault& vault = seeded_vault();
  const char* term = kTerms[state.range(0)];
  const bool held = state.range(1) == 1;
  const mor::QueryVector vector = query_vector(term);
  if (held && !knowledge_read(vault, term, vector)) return state.SkipWithError("the matrix did not load");
  std::vector<double> micros;
  for (auto _ : state) {
    auto t0 = Clock::now();
    auto r = knowledge_read(vault, term, vector, held);
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    if (!r) state.SkipWithError(r.error().display().c_str());
  }
  mor::bench::report_percentiles(state, micros);
  state.counters["matrix_mib"] = static_cast<double>(mor::chunk_matrix_bytes(*vault.embedder_slot)) / (1 << 20);
}

// One cosine as numpy's float32 product takes it: the sum kept in eight lanes, so that it runs at the
// speed of the processor's vectors rather than of one add after another, and the lanes added at the end.
float lanes_score(const float* query, const float* row) {
  constexpr size_t kLanes = 8;
  static_assert(kDims % kLanes == 0);
  float lanes[kLanes] = {};
  for (size_t i = 0; i < kDims; i += kLanes) {
    for (size_t k = 0; k < kLanes; ++k) lanes[k] += query[i + k] * row[i + k];
  }
  float sum = 0;
  for (float lane : lanes) sum += lane;
  return sum;
}

// The floor of the held search: the word statements and one cosine of every vector, held in one
// contiguous matrix, with the query (the numpy figure of the search issue, here in C++).
void BM_KnowledgeBareHeld(benchmark::State& state) {
  mor::Vault& vault = seeded_vault();
  const std::string match = mor::quote_fts_term(kTerms[state.range(0)]);
  const mor::QueryVector vector = query_vector(kTerms[state.range(0)]);
  std::vector<float> matrix;
  mor::with_reader(*vault.shared, [&](mor::sql::Connection& conn) {
    auto chunks = *conn.cached("SELECT vector FROM knowledge_chunks WHERE model_id = ?1 AND dims = ?2");
    chunks.bind(1, vector.model_id).bind(2, static_cast<int64_t>(kDims));
    while (*chunks.step()) {
      auto bytes = *chunks.blob(0);
      const size_t at = matrix.size();
      matrix.resize(at + kDims);
      std::memcpy(matrix.data() + at, bytes.data(), kDims * sizeof(float));
    }
  });
  std::vector<float> scores(matrix.size() / kDims);
  std::vector<double> micros;
  for (auto _ : state) {
    auto t0 = Clock::now();
    float sum = mor::with_reader(*vault.shared, [&](mor::sql::Connection& conn) { return word_rows(conn, match); });
    for (size_t r = 0; r < scores.size(); ++r) scores[r] = lanes_score(vector.vector.data(), &matrix[r * kDims]);
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(scores.data());
  }
  mor::bench::report_percentiles(state, micros);
}

// The part of the floor that no ranking by BM25 avoids: every match's weight, read from the full-text index.
void BM_KnowledgeWordWeights(benchmark::State& state) {
  mor::Vault& vault = seeded_vault();
  const std::string match = mor::quote_fts_term(kTerms[state.range(0)]);
  std::vector<double> micros;
  for (auto _ : state) {
    auto t0 = Clock::now();
    double sum = mor::with_reader(*vault.shared, [&](mor::sql::Connection& conn) {
      auto weights = *conn.cached(mor::kNoteWeightsSql);
      weights.bind(1, match);
      double total = 0;
      while (*weights.step()) total += *weights.real(1);
      return total;
    });
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    benchmark::DoNotOptimize(sum);
  }
  mor::bench::report_percentiles(state, micros);
}

// A single term, so no candidate counting: the note and title statements, and every vector stepped.
void BM_KnowledgeBare(benchmark::State& state) {
  mor::Vault& vault = seeded_vault();
  const std::string match = mor::quote_fts_term(kTerms[state.range(0)]);
  const mor::QueryVector vector = query_vector(kTerms[state.range(0)]);
  std::vector<double> micros;
  for (auto _ : state) {
    auto t0 = Clock::now();
    float sum = mor::with_reader(*vault.shared, [&](mor::sql::Connection& conn) {
      float total = word_rows(conn, match);
      auto chunks = *conn.cached(mor::kChunkVectorsSql);
      chunks.bind(1, vector.model_id).bind(2, static_cast<int64_t>(kDims));
      while (*chunks.step()) total += mor::stored_vector_score(vector.vector, *chunks.blob(3));
      return total;
    });
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    benchmark::DoNotOptimize(sum);
  }
  mor::bench::report_percentiles(state, micros);
}

// Passes of 16 notes' vectors rewritten in their own write transactions, 40 ms apart.
void BM_KnowledgeSearchWhileIndexing(benchmark::State& state) {
  mor::Vault& vault = seeded_vault();
  const mor::QueryVector vector = query_vector("amber");
  std::atomic<bool> stop{false};
  std::thread indexer([&] {
    int64_t pass = 0;
    while (!stop) {
      {
        std::lock_guard lock(vault.shared->writer_mutex);
        auto& w = vault.shared->writer;
        must(w, "BEGIN IMMEDIATE");
        must(w, "UPDATE knowledge_chunks SET embedded_at = embedded_at + 1, vector = vector WHERE note_id IN "
                "(SELECT printf('note-%05d', (" + std::to_string(pass * 16) + " + value) % 10000) FROM "
                "json_each('[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]'))");
        must(w, "COMMIT");
      }
      ++pass;
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
  });
  std::vector<double> micros;
  for (auto _ : state) {
    auto t0 = Clock::now();
    auto r = knowledge_read(vault, "amber", vector, false);
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    if (!r) state.SkipWithError(r.error().display().c_str());
  }
  stop = true;
  indexer.join();
  mor::bench::report_percentiles(state, micros);
}

#define TERMS Arg(0)->Arg(1)->Arg(2)->ArgName("rare_mid_common")
BENCHMARK(BM_Search)->TERMS->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchBare)->TERMS->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KnowledgeSearch)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"rare_mid_common", "held"})
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KnowledgeBareHeld)->TERMS->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KnowledgeWordWeights)->TERMS->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KnowledgeBare)->TERMS->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KnowledgeSearchWhileIndexing)->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
