// The Markdown export of a large vault: 1,000 contexts of 100 thoughts each
// (with answers, checkpoints and references), 100 notebooks of 50 notes
// linked to 20 thoughts each, and 10,000 captures. Reports the wall time of
// export_markdown and the peak resident memory of the export alone (VmHWM,
// reset through /proc/self/clear_refs before each run).
// Run: build/bin/export_bench --benchmark_format=json
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/services/export/export_vault.h"
#include "core/testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Each answers link runs from thought i + 1 to thought i for every tenth i, which i % 5 makes a
// question, and i / 100 puts both in the same context. In each notebook the first ten notes are
// roots and the other forty hang under them: note 73 is number 23 of notebook 1, so its parent is
// 73 - 23 + 3 = 53. Tables are filled after the ones they point to, and one transaction spans the
// script so that the inserts share a single commit.
constexpr const char* kSeed = R"(
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999)
INSERT INTO contexts(id, title, description, next_action, last_active_at, created_at, updated_at)
SELECT printf('ctx-%04d', i), 'Context number ' || i, 'What this context is about, in a sentence or two.',
       'The next step', 1767225600000 + i * 1000, 1767225600000, 1767225600000 FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999)
INSERT INTO entries(id, context_id, kind, body, rationale, created_at, updated_at)
SELECT printf('e-%06d', i), printf('ctx-%04d', i / 100),
       CASE i % 5 WHEN 0 THEN 'question' WHEN 1 THEN 'thought' WHEN 2 THEN 'action' WHEN 3 THEN 'insight'
                  ELSE 'observation' END,
       'A thought of ordinary length, number ' || i || ', with a second line
and a little more text after it.', CASE WHEN i % 7 = 0 THEN 'because' ELSE '' END,
       1767225600000 + i * 10, 1767225600000 FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999)
INSERT INTO links(id, from_type, from_id, to_type, to_id, relation, created_at, updated_at)
SELECT printf('l-%06d', i), 'entry', printf('e-%06d', i + 1), 'entry', printf('e-%06d', i), 'answers',
       1767225600000 + i, 1 FROM n WHERE i % 10 = 0;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1999)
INSERT INTO refs(id, context_id, kind, title, locator, created_at, updated_at)
SELECT printf('r-%05d', i), printf('ctx-%04d', i / 2), CASE i % 2 WHEN 0 THEN 'url' ELSE 'file' END,
       'Reference ' || i, 'https://example.com/page/' || i, 1767225600000 + i, 1 FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999)
INSERT INTO checkpoints(id, context_id, kind, note, snapshot, snapshot_version, created_at, updated_at)
SELECT printf('k-%04d', i), printf('ctx-%04d', i), 'manual', 'Where I left it',
       '{"v":1,"content_hash":"","context":{"title":"T","description":"","finished":null,"current_state":"",'
       || '"next_action":"Next","scratchpad":"","outcome":""},"open_questions":[{"id":"q","kind":"question",'
       || '"body":"Open?","rationale":"","state":"open"}],"active_decisions":[],"open_actions":[],'
       || '"entries_since_previous":[],"refs":[]}', 1, 1767225600000 + i, 1 FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99)
INSERT INTO explorations(id, title, created_at, updated_at)
SELECT printf('x-%03d', i), 'Notebook ' || i, 1767225600000 + i, 1 FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 4999)
INSERT INTO exploration_notes(id, exploration_id, parent_id, title, body, position, created_at, updated_at)
SELECT printf('note-%05d', i), printf('x-%03d', i / 50),
       CASE WHEN i % 50 >= 10 THEN printf('note-%05d', i - i % 50 + (i % 10)) END,
       'Note ' || i, '# Note ' || i || '
Some Markdown text for the note, a paragraph of it.
', i % 50, 1767225600000 + i, 1 FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1999)
INSERT INTO exploration_thought_links(id, exploration_id, thought_id, created_at, updated_at)
SELECT printf('tl-%04d', i), printf('x-%03d', i / 20), printf('e-%06d', i * 50), 1, 1 FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999)
INSERT INTO captures(id, raw_text, created_at, updated_at, priority, triage_state)
SELECT printf('c-%05d', i), 'A captured note, number ' || i, 1767225600000 + i * 1000, 1, i % 50 = 0,
       CASE i % 3 WHEN 0 THEN 'inbox' WHEN 1 THEN 'filed' ELSE 'dismissed' END FROM n;
COMMIT;
)";

// The peak resident size in KiB. stoll skips the blanks after the six characters of the label and
// stops before the unit. The result is -1 when the file or the line is missing, which the caller's
// maximum, starting at 0, ignores.
int64_t peak_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
  return -1;
}

// Writing 5 makes Linux lower the peak to what is resident at that moment, not to zero, so memory
// still held from seeding stays in the figure. The temporary stream closes at the end of the
// statement, so the write is done before the caller goes on.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The vault is opened and seeded once, ahead of the loop, so the time covers the exports and not
// the inserts.
void BM_ExportMarkdown(benchmark::State& state) {
  setenv("MOR_DATA_DIR", "bench", 1);  // nothing to show in a file manager
  // Declared before the vault, so that on return the vault is destroyed while its folder's owner
  // still lives.
  mor::testing::TempDir dir;
  auto vault = mor::open_vault(dir / "data/vault", "bench");
  if (!vault) return state.SkipWithError(vault.error().display().c_str());
  if (auto seeded = vault->shared->writer.exec(kSeed); !seeded)
    return state.SkipWithError(seeded.error().display().c_str());
  int64_t peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Done with the clock stopped, so clearing the folder costs the figure nothing; remove_all
    // does not fail when the folder is absent.
    fs::remove_all(dir / "data/exports");
    reset_peak();
    state.ResumeTiming();
    auto root = mor::export_markdown(*vault, nullptr);
    if (!root) return state.SkipWithError(root.error().display().c_str());
    // Keeps the worst pass: peaks of 300,000 and 310,000 KiB report the second.
    peak = std::max(peak, peak_kib());
  }
  state.counters["peak_rss_mib"] = static_cast<double>(peak) / 1024.0;
}
// A fixed count spares the trial runs that would otherwise choose one, each of which would seed a
// whole vault again.
BENCHMARK(BM_ExportMarkdown)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
