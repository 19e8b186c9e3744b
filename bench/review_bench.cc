// Reviewing and approving drafts. The view of a draft of 60 sections citing
// 15 thoughts each, as ai_conversion_get reads it (expected p95 under 30 ms);
// approving a draft of 40 sections into a notebook of 500 notes, against the
// same 40 notes, their revisions and their source rows inserted bare in one
// write (expected within 3x of the bare inserts); and the proposal lists over
// 10,000 proposals of AI apps, 200 on each of 50 contexts and one in 20 still
// new: a context's list of 200 and the bell's notices (expected p95 under 20 ms).
// Run: build/bin/review_bench --benchmark_format=json
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/bench_vault.h"
#include "core/base/ids.h"
#include "core/services/conversion/generation_view.h"
#include "core/services/conversion/scope.h"
#include "core/services/proposals/approve_generation.h"
#include "core/services/proposals/proposal_list.h"
#include "core/services/proposals/proposal_source.h"
#include "core/testing/temp_dir.h"
#include "core/vault/write_tx.h"

namespace {

using namespace mor;
using mor::bench::must;
using mor::bench::numbers;

// Times reads and approvals of conversion drafts on one vault that is seeded with plain SQL the
// first time a benchmark asks for it and then shared by all of them. The read benchmarks query
// rows the seed left behind, so their expected sizes follow from the constants below. The approval
// benchmark adds a new draft before each timed call, while its baseline writes note, revision and
// source rows straight into the same notebook. Nothing is rolled back or deleted between
// iterations, so that notebook grows as the two write benchmarks run.
constexpr int kViewSections = 60;
constexpr int kSourcesPerSection = 15;
constexpr int kApprovedSections = 40;
constexpr int kNotebookNotes = 500;
constexpr int kProposals = 10'000;
constexpr int kProposalContexts = 50;

// Turns text into an SQL string literal by doubling each single quote, so it's becomes 'it''s'.
// The seeding statements are built by concatenation, so text values, the JSON ones included, have
// to pass through here.
std::string quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// Must match the ids the seed builds in SQL as 'e' || i, since sources refer to entries by this
// id.
std::string entry_id(int i) { return "e" + std::to_string(i); }

// The sources of section `s`: `count` thoughts of the context, each once.
std::string sources_of(int s, int count) {
  // Sections take consecutive, non-overlapping runs of entries: with a count of 15, section 2
  // cites e30 to e44. The highest index is sections * count - 1, so the view draft needs 900
  // entries, and an approval draft with 3 per section stays within e0 to e119.
  std::vector<ProposalSource> sources;
  for (int k = 0; k < count; ++k)
    sources.push_back({"t" + std::to_string(k + 1), "entry", entry_id(s * count + k), 1, {"c"}});
  return sources_json(sources);
}

// The same scope is stored on drafts and on app proposals, so the proposals of the pc contexts
// also carry a scope that names context c.
std::string field_scope() {
  Scope scope;
  scope.context_id = "c";
  scope.contexts = {{"c", Standing::Converted}};
  scope.sources = {"c"};
  return *scope_to_json(scope);
}

// A draft in review of `sections` sections; `notebook` is the one it updates, or empty for a new one.
void seed_draft(sql::Connection& w, const std::string& id, int sections, int sources, const std::string& notebook) {
  // The generation goes in first because the chunk and section rows below carry its id. No
  // transaction is opened here; both callers wrap the call in BEGIN and COMMIT, which makes the
  // whole draft one write.
  must(w, "INSERT INTO exploration_generations(id, context_id, exploration_id, method, prompt_version, scope, status, "
          "connection_id, provider, endpoint, requested_model, created_at, updated_at) VALUES (" + quote(id) +
              ", 'c', " + (notebook.empty() ? "NULL" : quote(notebook)) + ", 'ai:flat@1', 'convert@3', " +
              quote(field_scope()) +
              ", 'review', 'conn', 'anthropic', 'https://models.example', 'model-a', 1, 1)");
  // One completed write chunk per draft, with an id derived from the draft's, so it stays unique
  // as long as draft ids do.
  must(w, "INSERT INTO synthesis_chunks(id, generation_id, stage, level, ordinal, attempt, input_hash, members, output, "
          "status, model, created_at, updated_at) VALUES (" + quote("w-" + id) + ", " + quote(id) +
              ", 'write', 0, 0, 1, 'h', '{}', 'reply', 'complete', 'model-a', 1, 1)");
  // Section ids join the draft id and the position, such as view-s0, and every section is a
  // pending create.
  for (int s = 0; s < sections; ++s)
    must(w, "INSERT INTO exploration_note_proposals(id, generation_id, op, position, title, body, sources, status, "
            "created_at, updated_at) VALUES (" + quote(id + "-s" + std::to_string(s)) + ", " + quote(id) +
                ", 'create', " + std::to_string(s) + ", " + quote("Section " + std::to_string(s)) +
                ", 'What was measured in the field, and why it matters.', " + quote(sources_of(s, sources)) +
                ", 'pending', 1, 1)");
}

struct ReviewRig {
  // Declared before the vault, so it is constructed first and destroyed last: the vault's files
  // have their directory for as long as the vault is open.
  testing::TempDir dir;
  Vault vault;
  int drafts = 0;

  ReviewRig() {
    vault = *open_vault(dir / "vault", "bench");
    auto& w = vault.shared->writer;
    must(w, "BEGIN");
    must(w, "INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('c', 'Field', 1, 1, 1)");
    // 60 * 15 = 900 entries, exactly as many as the view draft cites.
    must(w, numbers(kViewSections * kSourcesPerSection) +
                " INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) SELECT 'e' || i, 'c', "
                "'fact', 'measured ' || i || ' trees over ' || (i % 97) || ' days', i, i FROM n");
    seed_draft(w, "view", kViewSections, kSourcesPerSection, "");
    must(w, "INSERT INTO explorations(id, title, created_at, updated_at) VALUES ('nb', 'Field notes', 1, 1)");
    must(w, numbers(kNotebookNotes) +
                " INSERT INTO exploration_notes(id, exploration_id, title, body, position, created_at, updated_at) "
                "SELECT 'note' || i, 'nb', 'Note ' || i, 'Text of note ' || i, i, 1, 1 FROM n");
    seed_proposals(w);
    must(w, "COMMIT");
  }

  static void seed_proposals(sql::Connection& w) {
    must(w, numbers(kProposalContexts) + " INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) "
                                         "SELECT 'pc' || i, 'Topic ' || i, 1, 1, 1 FROM n");
    // i % 50 spreads the proposals evenly, 200 to a context. Those with i divisible by 20 get a
    // null seen_at, 500 in all, and they fall only on pc0, pc10, pc20, pc30 and pc40, 100 on each.
    // Creation times rise with i, so no two proposals tie.
    must(w, numbers(kProposals) +
                " INSERT INTO exploration_generations(id, context_id, method, prompt_version, scope, status, "
                "connection_id, provider, endpoint, requested_model, title, seen_at, created_at, updated_at) SELECT "
                "'p' || i, 'pc' || (i % " + std::to_string(kProposalContexts) + "), 'mcp@1', '', " +
                quote(field_scope()) + ", 'review', 'client', 'mcp', '', 'Helper', 'Proposal ' || i, "
                "CASE WHEN i % 20 = 0 THEN NULL ELSE 5 END, 1000 + i, 1000 + i FROM n");
    // The modulus must be the one used for the generations above, so that the origin row names the
    // same context as the generation's own context_id.
    must(w, numbers(kProposals) +
                " INSERT INTO exploration_generation_contexts(generation_id, context_id, role, position, created_at) "
                "SELECT 'p' || i, 'pc' || (i % " + std::to_string(kProposalContexts) + "), 'origin', 0, 1 FROM n");
    must(w, numbers(kProposals) +
                " INSERT INTO exploration_note_proposals(id, generation_id, op, position, title, body, status, "
                "created_at, updated_at) SELECT 'ps' || i, 'p' || i, 'create', 0, 'First note', "
                "'What the helper found in the notes, in a line or two.', 'pending', 1, 1 FROM n");
  }

  // A fresh draft of 40 sections updating the notebook; its id.
  std::string next_draft() {
    // The counter lives in the shared rig, so ids keep rising when the library calls a benchmark
    // function again to settle its iteration count. Earlier drafts stay in the vault, and a
    // repeated id would clash with them.
    const std::string id = "approve-" + std::to_string(++drafts);
    auto& w = vault.shared->writer;
    must(w, "BEGIN");
    // The 3 sources per section must agree with the inner loop of the bare inserts, or the two
    // benchmarks would no longer write comparable rows.
    seed_draft(w, id, kApprovedSections, 3, "nb");
    must(w, "COMMIT");
    return id;
  }
};

ReviewRig& rig() {
  // Seeded on first use and kept until the process exits, so the cost of seeding falls outside the
  // timed calls, which start only after a benchmark has fetched the rig.
  static ReviewRig r;
  return r;
}

void BM_ConversionView(benchmark::State& state) {
  ReviewRig& r = rig();
  mor::bench::timed(state, [&] {
    auto view = get_conversion(*r.vault.shared, "view");
    if (!view) state.SkipWithError(view.error().display().c_str());
    benchmark::DoNotOptimize(view);
  });
}
BENCHMARK(BM_ConversionView)->Unit(benchmark::kMillisecond);

void BM_ApproveIntoANotebookOf500(benchmark::State& state) {
  ReviewRig& r = rig();
  std::vector<double> micros;
  for (auto _ : state) {
    // Each approval needs a draft still in review, so one is seeded per iteration with the
    // library's timer paused. The samples for the percentiles come from a separate clock around
    // the approval call alone.
    state.PauseTiming();
    const std::string id = r.next_draft();
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    auto notebook = approve_generation(r.vault, r.vault.actor, id);
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    if (!notebook) state.SkipWithError(notebook.error().display().c_str());
  }
  mor::bench::report_percentiles(state, micros);
}
BENCHMARK(BM_ApproveIntoANotebookOf500)->Unit(benchmark::kMillisecond);

// The rows approval writes for 40 new notes, inserted bare in one write.
void BM_BareInsertsOfTheSameNotes(benchmark::State& state) {
  ReviewRig& r = rig();
  mor::bench::timed(state, [&] {
    // Each pass writes 200 rows in one transaction: 40 notes, 40 revisions and 120 sources. A
    // failing statement returns early from the lambda, and the error reaches the check after it.
    auto done = write_tx(r.vault, [&](WriteTx& tx) -> Status {
      MOR_ASSIGN(auto note, tx.conn.cached("INSERT INTO exploration_notes(id, exploration_id, title, body, position, "
                                           "created_at, updated_at, generated_hash) VALUES (?1, 'nb', ?2, ?3, ?4, ?5, "
                                           "?5, 'hash')"));
      MOR_ASSIGN(auto revision, tx.conn.cached("INSERT INTO exploration_note_revisions(id, note_id, rev, title, body, "
                                               "device_id, actor_kind, actor_identity, created_at) VALUES (?1, ?2, 1, "
                                               "?3, ?4, 'bench', 'assistant', 'anthropic/model-a', ?5)"));
      MOR_ASSIGN(auto source, tx.conn.cached("INSERT INTO exploration_note_sources(id, note_id, source_type, "
                                             "source_id, source_rev, context_id, created_at) VALUES (?1, ?2, 'entry', "
                                             "?3, 1, 'c', ?4)"));
      for (int s = 0; s < kApprovedSections; ++s) {
        const std::string id = new_uuid_v7();
        const std::string title = "Section " + std::to_string(s);
        const std::string body = "What was measured in the field, and why it matters.";
        // The note goes in before its revision and sources, which carry its id. Positions run from
        // 500 to 539, following the seeded notes.
        note.bind(1, id).bind(2, title).bind(3, body).bind(4, kNotebookNotes + s).bind(5, tx.now);
        MOR_TRY(note.run());
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so each
        // of the three is reset before its next use.
        note.reset();
        revision.bind(1, new_uuid_v7()).bind(2, id).bind(3, title).bind(4, body).bind(5, tx.now);
        MOR_TRY(revision.run());
        revision.reset();
        for (int k = 0; k < 3; ++k) {
          // Cites the same entries as the seeded drafts: section 2 gets e6, e7 and e8.
          source.bind(1, new_uuid_v7()).bind(2, id).bind(3, entry_id(s * 3 + k)).bind(4, tx.now);
          MOR_TRY(source.run());
          source.reset();
        }
      }
      return {};
    });
    if (!done) state.SkipWithError(done.error().display().c_str());
  });
}
BENCHMARK(BM_BareInsertsOfTheSameNotes)->Unit(benchmark::kMillisecond);

void BM_ProposalListOfAContext(benchmark::State& state) {
  ReviewRig& r = rig();
  mor::bench::timed(state, [&] {
    auto listed = context_proposals(r.vault, "pc7", false);
    // 10,000 / 50 = 200 proposals, those with i = 7, 57, 107 and so on. None of these is divisible
    // by 20, so this context has no unseen proposal. The size check keeps a short or failed list
    // from passing as a fast one.
    if (!listed || listed->size() != kProposals / kProposalContexts) state.SkipWithError("not the 200 proposals");
    benchmark::DoNotOptimize(listed);
  });
}
BENCHMARK(BM_ProposalListOfAContext)->Unit(benchmark::kMillisecond);

void BM_ProposalNotices(benchmark::State& state) {
  ReviewRig& r = rig();
  mor::bench::timed(state, [&] {
    auto notices = proposal_notices(r.vault);
    // The seed leaves 500 proposals unseen, more than the limit, so the expected size is the limit
    // itself. Raising it above 500 or seeding fewer unseen rows would break this check.
    if (!notices || notices->size() != kProposalListLimit) state.SkipWithError("not 200 notices");
    benchmark::DoNotOptimize(notices);
  });
}
BENCHMARK(BM_ProposalNotices)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
