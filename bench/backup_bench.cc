// A backup against a bare VACUUM INTO of the same database (the backup also
// links the stored files). Run: build/bin/backup_bench --benchmark_format=json
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "core/services/backup/backup.h"
#include "core/testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// About 50,000 thoughts, with 2,000 stored files or none.
mor::Vault make_vault(const fs::path& folder, int files) {
  {
    mor::Vault v = *mor::open_vault(folder, "bench");
    (void)v.shared->writer.exec(
        "BEGIN;"
        "INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('c', 'Bench', 1, 1, 1);"
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 49999) "
        "INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) "
        "SELECT 'e' || i, 'c', 'thought', 'a thought of some length to fill the pages, number ' || i, i, i FROM n;"
        "COMMIT;");
    // The files spread over 256 folders named by two hex digits: file 300 goes to 300 % 256 = 44,
    // folder 2c. With 2,000 files each folder gets 7 or 8, about 8 MB in all.
    for (int i = 0; i < files; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "%02x", i % 256);
      fs::create_directories(v.attachments_folder / name);
      std::ofstream(v.attachments_folder / name / ("file-" + std::to_string(i))) << std::string(4096, 'x');
    }
    return v;
  }
}

// The first call builds both vaults, whichever is asked for, before the caller's timed loop. The
// folder is declared first so that it is destroyed last, after the vaults inside it.
mor::Vault& bench_vault(bool with_files) {
  static mor::testing::TempDir dir;
  static mor::Vault bare = make_vault(dir / "bare/vault", 0);
  static mor::Vault files = make_vault(dir / "files/vault", 2000);
  return with_files ? files : bare;
}

void BM_BareVacuumInto(benchmark::State& state) {
  mor::Vault& vault = bench_vault(false);
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Made while the clock is stopped, but destroyed at the end of the iteration with the clock
    // running, in BM_Backup as well.
    mor::testing::TempDir out;
    state.ResumeTiming();
    // Opening a connection of its own is part of the time measured.
    auto conn = mor::sql::Connection::open(*vault.shared->database_path, SQLITE_OPEN_READWRITE);
    auto stmt = conn->prepare("VACUUM INTO ?1");
    // VACUUM INTO refuses a target that already has content, so each copy gets a new name in a new
    // folder.
    stmt->bind(1, (out / ("bare-" + std::to_string(n++) + ".db")).string());
    if (!stmt->run()) state.SkipWithError("vacuum failed");
  }
}
BENCHMARK(BM_BareVacuumInto)->Unit(benchmark::kMillisecond)->Iterations(5);

// Arg 0: the database alone, the like of the bare copy; 1: with 2,000 stored files.
void BM_Backup(benchmark::State& state) {
  mor::Vault& vault = bench_vault(state.range(0) != 0);
  for (auto _ : state) {
    state.PauseTiming();
    mor::testing::TempDir out;
    state.ResumeTiming();
    auto made = mor::create_backup_in(vault, out.path());
    if (!made) state.SkipWithError(made.error().display().c_str());
  }
}
// Arg 0 is the one to hold against BM_BareVacuumInto; the gap between 0 and 1 is what the stored
// files add.
BENCHMARK(BM_Backup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
