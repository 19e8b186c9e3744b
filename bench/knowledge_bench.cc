// The Knowledge index and the model download: indexing notes from an empty
// index with the real encoder on the synthetic model, 8 processors (beside bare
// embed_passages of the same texts), the cadence floor of the passes with a
// stand-in model, an idle pass over 10,000 notes of 20,000 chunks with the WAL
// it writes, and fetching and verifying a weights-sized file from a loopback
// server beside a bare libcurl transfer to disk.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "core/base/hash.h"
#include "core/services/knowledge/chunk_note_text.h"
#include "core/services/knowledge/index_pass.h"
#include "core/testing/fixture_db.h"
#include "core/testing/temp_dir.h"
#include "core/testing/test_embedder.h"
#include "core/vault/embedder_slot.h"
#include "embed/bert_embedder.h"
#include "embed/testing/synthetic_model.h"
#include "knowledge/download_search_model.h"
#include "knowledge/run_knowledge_index.h"
#include "knowledge/testing/loopback_server.h"

namespace mor {
namespace {

namespace fs = std::filesystem;

// About 500 characters of words, different for every note.
std::string note_body(int64_t i, size_t chars) {
  static const char* words[] = {"orchard", "pears", "prune", "march", "seeds", "north", "bed", "water",
                                "soil",    "frost", "plant", "rows",  "hedge", "path",  "shed", "compost"};
  std::string out;
  uint64_t h = static_cast<uint64_t>(i) * 2654435761u + 17;
  while (out.size() < chars) {
    h = h * 6364136223846793005ull + 1442695040888963407ull;
    if (!out.empty()) out += ' ';
    out += words[(h >> 33) % 16];
  }
  return out;
}

// A fresh vault whose one notebook in Knowledge holds `notes` notes of `chars` characters each.
struct SeededVault {
  SeededVault(int64_t notes, size_t chars) {
    auto v = open_vault(dir / "vault", "bench");
    if (!v) std::abort();
    vault = std::move(*v);
    auto& db = vault.shared->writer;
    testing::must_exec(db, "BEGIN; INSERT INTO explorations(id, title, created_at, updated_at, destination) "
                           "VALUES ('kb', 'Garden', 1, 1, 'knowledge')");
    auto st = db.prepare("INSERT INTO exploration_notes(id, exploration_id, title, body, position, created_at, "
                         "updated_at) VALUES (?1, 'kb', ?2, ?3, ?4, ?4, ?4)");
    for (int64_t i = 0; i < notes; ++i) {
      st->bind(1, "note-" + std::to_string(i)).bind(2, "Note " + std::to_string(i)).bind(3, note_body(i, chars));
      if (!st->bind(4, i + 1).run()) std::abort();
      st->reset();
    }
    testing::must_exec(db, "COMMIT");
  }
  testing::TempDir dir;
  Vault vault;
};

std::shared_ptr<KnowledgeIndexer> indexer_over(const Vault& vault, std::shared_ptr<const embed::Embedder> model) {
  put_embedder(*vault.embedder_slot, std::move(model));
  auto indexer = std::make_shared<KnowledgeIndexer>(fs::path("/nonexistent"), vault);
  indexer->log = [](std::string_view line) { std::fprintf(stderr, "%.*s\n", int(line.size()), line.data()); };
  return indexer;
}

// The real encoder on the synthetic model, planning for 8 processors.
std::shared_ptr<const embed::Embedder> real_model() {
  static auto model = [] {
    embed::Parallelism eight = embed::system_parallelism();
    eight.processors = [] { return 8u; };
    return std::make_shared<embed::BertEmbedder>(embed::testing::shared_synthetic_model(), eight);
  }();
  return model;
}

// Between passes, at most every 10 seconds, a line on standard error with the
// notes indexed so far, their rate and the machine's load, so that a long run
// shows how it goes.
void report_progress_between_passes(KnowledgeIndexer& indexer, const Vault& vault, int64_t notes) {
  using Clock = std::chrono::steady_clock;
  indexer.pause = [&vault, notes, start = Clock::now(), last = Clock::now()](std::chrono::milliseconds gap) mutable {
    if (auto now = Clock::now(); now - last >= std::chrono::seconds(10)) {
      last = now;
      const int64_t done = with_reader(*vault.shared, [](sql::Connection& conn) {
        return testing::query_int(conn, "SELECT count(DISTINCT note_id) FROM knowledge_chunks");
      });
      const double seconds = std::chrono::duration<double>(now - start).count();
      double load = 0;
      if (getloadavg(&load, 1) != 1) load = -1;
      std::fprintf(stderr, "indexed %lld of %lld notes in %.0f s, %.1f notes/s, load %.1f\n",
                   static_cast<long long>(done), static_cast<long long>(notes), seconds,
                   static_cast<double>(done) / seconds, load);
    }
    std::this_thread::sleep_for(gap);
  };
}

// The whole run from an empty index, passes 40 ms apart, with the real encoder
// (up to kEmbedThreads notes at once, the next pass's embedded while one is
// written). The processor time a note took is beside the rate: on a shared
// machine the rate follows the share of processors the run was given.
void BM_IndexFromEmpty(benchmark::State& state) {
  std::clock_t cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SeededVault seeded(state.range(0), 500);
    auto indexer = indexer_over(seeded.vault, real_model());
    report_progress_between_passes(*indexer, seeded.vault, state.range(0));
    state.ResumeTiming();
    const std::clock_t cpu_before = std::clock();
    index_turn(*indexer);
    cpu += std::clock() - cpu_before;
    state.PauseTiming();
    if (testing::query_int(seeded.vault.shared->writer, "SELECT count(*) FROM knowledge_chunks") != state.range(0))
      state.SkipWithError("not every note was indexed");
    state.ResumeTiming();
  }
  state.counters["notes_per_s"] = benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsRate);
  const double cpu_seconds = static_cast<double>(cpu) / CLOCKS_PER_SEC;
  state.counters["cpu_s_per_note"] = cpu_seconds / static_cast<double>(state.range(0) * state.iterations());
  double load = 0;
  if (getloadavg(&load, 1) == 1) state.counters["load_at_end"] = load;
}
BENCHMARK(BM_IndexFromEmpty)->Arg(200)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The same notes' texts through embed_passages alone, one call a note as the passes make.
void BM_BareEmbedPassages(benchmark::State& state) {
  std::vector<std::string> texts;
  for (int64_t i = 0; i < state.range(0); ++i) {
    texts.push_back(chunk_note_text("Garden", "Note " + std::to_string(i), note_body(i, 500)).at(0).embed_text);
  }
  auto model = real_model();
  for (auto _ : state) {
    for (const auto& t : texts) benchmark::DoNotOptimize(model->embed_passages({t}));
  }
  state.counters["notes_per_s"] = benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareEmbedPassages)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// With a stand-in model that costs nothing, the 40 ms between passes of 16 notes set the pace.
void BM_CadenceFloor(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    SeededVault seeded(state.range(0), 500);
    auto indexer = indexer_over(seeded.vault, std::make_shared<testing::TestEmbedder>(384));
    state.ResumeTiming();
    index_turn(*indexer);
  }
  state.counters["notes_per_s"] = benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CadenceFloor)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The hook is told how many frames the log holds after each commit; with the
// hook in place nothing checkpoints, so the growth is what the commits wrote.
struct WalFrames {
  int64_t first = -1;
  int64_t last = 0;
};
int note_wal_frames(void* frames, sqlite3*, const char*, int n) {
  auto& f = *static_cast<WalFrames*>(frames);
  if (f.first < 0) f.first = n;
  f.last = n;
  return SQLITE_OK;
}

// A pass with nothing pending, 10,000 notes of two chunks each. Arg 1: as the
// index thread runs it, with the mark of the last pass that had nothing to do
// (the last change and the stored settings only); arg 0: the first such pass
// after a start (the pending query, the sweep test and the counts), which
// writes nothing either.
void BM_IdlePass(benchmark::State& state) {
  SeededVault seeded(10000, 2200);
  auto model = std::make_shared<testing::TestEmbedder>(384);
  auto indexer = indexer_over(seeded.vault, model);
  indexer->pause = [](std::chrono::milliseconds) {};
  index_turn(*indexer);
  index_turn(*indexer);
  int64_t chunks = testing::query_int(seeded.vault.shared->writer, "SELECT count(*) FROM knowledge_chunks");
  testing::must_exec(seeded.vault.shared->writer, "PRAGMA wal_checkpoint(TRUNCATE)");
  WalFrames frames;
  sqlite3_wal_hook(seeded.vault.shared->writer.raw(), note_wal_frames, &frames);
  int64_t passes = 0;
  const bool marked = state.range(0) == 1;
  for (auto _ : state) {
    std::optional<IndexIdleMark> none;
    auto r = run_index_pass(seeded.vault, *model, marked ? indexer->idle_mark : none);
    if (!r || r->notes != 0) state.SkipWithError("the index was not idle");
    ++passes;
  }
  int64_t page_size = testing::query_int(seeded.vault.shared->writer, "PRAGMA page_size");
  state.counters["chunks"] = static_cast<double>(chunks);
  // A pass every 4 seconds while idle: 900 an hour.
  // The first commit's frames count too: the log starts empty.
  state.counters["wal_bytes_per_idle_hour"] = static_cast<double>(frames.last * page_size) / passes * 900;
}
BENCHMARK(BM_IdlePass)->Arg(0)->Arg(1)->ArgName("marked")->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr uint64_t kWeightsSize = 133'466'304;

testing::LoopbackServer& weights_server() {
  static auto* server = [] {
    auto* s = new testing::LoopbackServer;
    std::string body(kWeightsSize, '\0');
    for (size_t i = 0; i < body.size(); i += 4096) body[i] = static_cast<char>(i / 4096);
    testing::Route route;
    route.body = std::move(body);
    s->route("/m/model.safetensors", std::move(route));
    return s;
  }();
  return *server;
}

void BM_FetchAndVerify(benchmark::State& state) {
  auto& server = weights_server();
  testing::TempDir dir;
  auto v = open_vault(dir / "vault", "bench");
  auto indexer = std::make_shared<KnowledgeIndexer>(dir / "models", *v);
  indexer->download_base = server.base() + "/m";
  std::string body(kWeightsSize, '\0');
  for (size_t i = 0; i < body.size(); i += 4096) body[i] = static_cast<char>(i / 4096);
  indexer->download_files = {{"model.safetensors", kWeightsSize, sha256_hex(body)}};
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(dir / "models");
    begin_model_download(*indexer);
    state.ResumeTiming();
    download_search_model(*indexer);
    if (read_model_state(*indexer).error) state.SkipWithError(read_model_state(*indexer).error->c_str());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kWeightsSize));
}
BENCHMARK(BM_FetchAndVerify)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareCurlToDisk(benchmark::State& state) {
  auto& server = weights_server();
  testing::TempDir dir;
  std::string url = server.base() + "/m/model.safetensors";
  for (auto _ : state) {
    std::FILE* f = std::fopen((dir / "bare").c_str(), "wb");
    CURL* c = curl_easy_init();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEDATA, f);
    if (curl_easy_perform(c) != CURLE_OK) state.SkipWithError("the transfer failed");
    curl_easy_cleanup(c);
    std::fclose(f);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kWeightsSize));
}
BENCHMARK(BM_BareCurlToDisk)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace mor

BENCHMARK_MAIN();
