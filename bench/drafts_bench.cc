// Turning a model's reply into a draft: citation parsing of 4 MiB of ordinary
// reply text and of 4 MiB of opening brackets (both linear; the brackets are
// expected within 2x of the ordinary text, and bytes_per_second shows both);
// and validate_reply of a 60-section reply over a scope of 5,000 thoughts and
// 20 requests (19 map requests and the write request), each in a write of its
// own, against the same 60 rows inserted bare in one write (expected under
// 50 ms and within 2x of the bare inserts).
// Run: build/bin/drafts_bench --benchmark_format=json
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/base/ids.h"
#include "core/services/conversion/generation.h"
#include "core/services/proposals/citation_tags.h"
#include "core/services/proposals/draft_section.h"
#include "core/services/proposals/validate_reply.h"
#include "core/testing/temp_dir.h"
#include "core/vault/write_tx.h"

namespace {

using namespace mor;

constexpr size_t kReplyBytes = size_t{4} << 20;

std::string ordinary_reply() {
  const std::string paragraph =
      "## Supplier risk {n4}\n"
      "The launch moves to May [t12, n3] because the supplier is late [t7]. Costs rose 12% over the quarter "
      "(see the budget notes) and the team agreed to review it weekly [t3; r2].\n"
      "- Check the contract terms [c1]\n- Ask for a second quote [t15]\n\n";
  std::string text;
  text.reserve(kReplyBytes + paragraph.size());
  while (text.size() < kReplyBytes) text += paragraph;
  text.resize(kReplyBytes);
  return text;
}

void parse(benchmark::State& state, const std::string& text) {
  size_t groups = 0;
  for (auto _ : state) {
    auto found = parse_citation_tags(text);
    groups = found.size();
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["groups"] = static_cast<double>(groups);
}

void BM_CitationsOfOrdinaryReply(benchmark::State& state) {
  static const std::string text = ordinary_reply();
  parse(state, text);
}
BENCHMARK(BM_CitationsOfOrdinaryReply)->Unit(benchmark::kMillisecond);

void BM_CitationsOfOpeningBrackets(benchmark::State& state) {
  static const std::string text(kReplyBytes, '[');
  parse(state, text);
}
BENCHMARK(BM_CitationsOfOpeningBrackets)->Unit(benchmark::kMillisecond);

constexpr int kThoughts = 5000;
constexpr int kMaps = 19;
constexpr int kSections = 60;

void seed(sql::Connection& w, const std::string& sql) {
  if (auto done = w.exec(sql); !done) std::fprintf(stderr, "seeding failed: %s\n", done.error().display().c_str());
}

// A vault with one context of 5,000 thoughts, a conversion whose scope holds
// them in 19 map units, the 19 completed map replies (each citing its own
// material in local tags) and the completed write reply of 60 sections.
struct DraftRig {
  testing::TempDir dir;
  Vault vault;
  Generation generation;
  std::vector<DraftSection> bare;  // the rows validation writes, to insert bare

  DraftRig() {
    vault = *open_vault(dir / "vault", "bench");
    auto& w = vault.shared->writer;
    seed(w, "BEGIN");
    seed(w, "INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('c', 'Field', 1, 1, 1)");
    seed(w, "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < " + std::to_string(kThoughts - 1) +
                ") INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) "
                "SELECT printf('e%05d', i), 'c', 'fact', 'measured ' || i || ' trees over ' || (i % 97) || ' days', "
                "i, i FROM k");
    Scope scope;
    scope.context_id = "c";
    scope.hierarchical = true;
    scope.contexts = {{"c", Standing::Converted}};
    scope.sources = {"c"};
    scope.items.push_back(ScopeItem{"c1", "context", "c", 1, {"c"}, "", false, false});
    scope.context_unit.lines = {ItemLine{0, 0, false, false}};
    scope.units.resize(kMaps);
    for (int i = 0; i < kThoughts; ++i) {
      char id[16];
      std::snprintf(id, sizeof id, "e%05d", i);
      scope.items.push_back(ScopeItem{"t" + std::to_string(i + 1), "entry", id, 1, {"c"}, "fact", i % 50 == 0, false});
      scope.units[static_cast<size_t>(i % kMaps)].lines.emplace_back(ItemLine{scope.items.size() - 1, 0, false, false});
    }
    for (int m = 0; m < kMaps; ++m) scope.maps.push_back({static_cast<uint64_t>(m)});
    seed(w, "INSERT INTO exploration_generations(id, context_id, method, prompt_version, scope, status, provider, "
            "created_at, updated_at) VALUES ('g', 'c', 'ai:hierarchical@1', 'convert@3', " +
                quote(*scope_to_json(scope)) + ", 'running', 'anthropic', 1, 1)");

    std::string map_ids;
    for (int m = 0; m < kMaps; ++m) {
      std::string reply;
      for (int line = 1; line <= 40; ++line)
        reply += "- Point " + std::to_string(line) + " holds [t" + std::to_string(line) + ", t" +
                 std::to_string(line + 40) + "] and more.\n";
      std::string id = "m" + std::to_string(m);
      request(w, id, "map", 0, m, R"({"units":[)" + std::to_string(m) + R"(],"chunks":[]})", reply);
      map_ids += (m > 0 ? ",\"" : "\"") + id + "\"";
    }
    std::string write = "# Field notes [c1]\nWhat was measured.\n";
    for (int k = 0; k < kSections; ++k) {
      // Thoughts k+1 and k+1+19*40 sit in map k % 19 as local t(k/19+1) and t(k/19+41).
      write += "## Finding " + std::to_string(k) + "\nMeasured " + std::to_string(k + 1) + " trees over " +
               std::to_string(k % 97) + " days [t" + std::to_string(k + 1) + ", t" +
               std::to_string(k + 1 + kMaps * 40) + "]. Around 1,234 of them [t9999].\n\n";
    }
    request(w, "w", "write", 1, 0, R"({"units":[],"chunks":[)" + map_ids + "]}", write);
    seed(w, "COMMIT");
    generation = *get_generation(w, "g");

    // One run to learn the rows, kept to insert them bare.
    write_tx(vault, [&](WriteTx& tx) { return validate_reply(tx, generation, "w"); });
    auto rows = w.prepare("SELECT op, position, title, body, included, sources, findings FROM "
                          "exploration_note_proposals ORDER BY position");
    while (rows && *rows->step()) {
      DraftSection s;
      s.generation_id = "g";
      s.op = *rows->text(0);
      s.position = *rows->integer(1);
      s.title = *rows->text(2);
      s.body = *rows->text(3);
      s.included = *rows->flag(4);
      bare_sources.push_back(*rows->text(5));
      bare_findings.push_back(*rows->text(6));
      bare.push_back(std::move(s));
    }
  }

  static std::string quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
      if (c == '\'') out += '\'';
      out += c;
    }
    return out + "'";
  }
  static void request(sql::Connection& w, const std::string& id, const std::string& stage, int level, int ordinal,
                      const std::string& members, const std::string& output) {
    seed(w, "INSERT INTO synthesis_chunks(id, generation_id, stage, level, ordinal, attempt, input_hash, members, "
            "output, status, model, created_at, updated_at) VALUES (" + quote(id) + ", 'g', " + quote(stage) + ", " +
                std::to_string(level) + ", " + std::to_string(ordinal) + ", 1, 'h', " + quote(members) + ", " +
                quote(output) + ", 'complete', 'model', 1, 1)");
  }

  std::vector<std::string> bare_sources;
  std::vector<std::string> bare_findings;
};

DraftRig& draft_rig() {
  static DraftRig rig;
  return rig;
}

void BM_ValidateReply(benchmark::State& state) {
  DraftRig& rig = draft_rig();
  for (auto _ : state) {
    auto done = write_tx(rig.vault, [&](WriteTx& tx) { return validate_reply(tx, rig.generation, "w"); });
    if (!done || *done != ReplyValidation::Drafted) state.SkipWithError("validation failed");
  }
  state.counters["sections"] = static_cast<double>(rig.bare.size());
}
BENCHMARK(BM_ValidateReply)->Unit(benchmark::kMillisecond);

// The same rows through the same insert, their JSON texts made already.
void BM_SameRowsInsertedBare(benchmark::State& state) {
  DraftRig& rig = draft_rig();
  for (auto _ : state) {
    auto done = write_tx(rig.vault, [&](WriteTx& tx) -> Status {
      for (size_t i = 0; i < rig.bare.size(); ++i) {
        const DraftSection& s = rig.bare[i];
        MOR_ASSIGN(auto stmt, tx.conn.cached("INSERT INTO exploration_note_proposals(id, generation_id, op, position, "
                                             "title, body, included, sources, findings, status, created_at, "
                                             "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 'pending', "
                                             "?10, ?10)"));
        stmt.bind(1, new_uuid_v7()).bind(2, s.generation_id).bind(3, s.op).bind(4, s.position).bind(5, s.title);
        stmt.bind(6, s.body).bind(7, s.included ? 1 : 0).bind(8, rig.bare_sources[i]).bind(9, rig.bare_findings[i]);
        stmt.bind(10, tx.now);
        MOR_TRY(stmt.run());
      }
      return Status{};
    });
    if (!done) state.SkipWithError("insert failed");
  }
  state.counters["sections"] = static_cast<double>(rig.bare.size());
}
BENCHMARK(BM_SameRowsInsertedBare)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
