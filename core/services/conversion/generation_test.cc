/*
 * Checks how generation rows are read and how their status changes, against a test vault. Rows are
 * put in with chosen words, scopes and revisions, then read through get_generation, so bad stored
 * values can be tried as well as good ones. Failures are told apart by kind: a bad word is a
 * database error, a bad scope a JSON error. The last two tests also look at the change log and the
 * published batches, which must move together with the row or not at all.
 */
#include "core/services/conversion/generation.h"

#include <gtest/gtest.h>

#include "core/services/conversion/conversion_test_vault.h"

namespace mor {
namespace {

using testing::must_exec;
using testing::sql_quote;

// Each test gets one context, and the generations it adds hang on it.
class GenerationRecord : public testing::ConversionTestVault {
 protected:
  void SetUp() override {
    ConversionTestVault::SetUp();
    origin_ = context("Garden shed");
  }
  std::string origin_;
};

TEST_F(GenerationRecord, EveryStatusWordReadsBackAndAnyOtherFailsTheRow) {
  const char* words[] = {"running", "review", "applied", "partly_applied", "discarded", "failed", "stopped"};
  // The index doubles as the enum value, so this also pins the order of the words: index 3 must be
  // both "partly_applied" and PartlyApplied.
  for (int i = 0; i < 7; ++i) {
    generation("g-" + std::to_string(i), origin_, words[i]);
    auto g = get_generation(db(), "g-" + std::to_string(i));
    ASSERT_TRUE(g) << g.error().display();
    EXPECT_EQ(g->status, static_cast<ConversionStatus>(i));
    EXPECT_EQ(conversion_status_word(g->status), words[i]);
  }
  // The table accepts these words, so the refusal comes from the read. Matching is exact: a
  // capital letter or an empty text is unknown too.
  for (const char* bad : {"Running", "RUNNING", "paused", ""}) {
    generation(std::string("bad-") + bad, origin_, bad);
    auto g = get_generation(db(), std::string("bad-") + bad);
    ASSERT_FALSE(g) << bad;
    EXPECT_EQ(g.error().kind(), ErrorKind::Db);
    EXPECT_NE(g.error().text().find(std::string("unknown ConversionStatus: ") + bad), std::string::npos)
        << g.error().text();
  }
}

TEST_F(GenerationRecord, TheRowReadsWholeAndItsReachAsAWordOrNone) {
  generation("g", origin_, "running");
  // The findings are set to "[{}]" to show that they come back as stored text, without being
  // parsed.
  must_exec(db(), "UPDATE exploration_generations SET title = 'Shed', edited_title = 'My shed', findings = '[{}]', "
                  "seen_at = 11, exploration_id = NULL WHERE id = 'g'");
  auto g = get_generation(db(), "g");
  ASSERT_TRUE(g) << g.error().display();
  EXPECT_EQ(g->context_id, origin_);
  EXPECT_EQ(g->title, "Shed");
  EXPECT_EQ(g->edited_title, "My shed");
  EXPECT_EQ(g->connection_id, "conn-1");
  EXPECT_EQ(g->endpoint, "https://models.example");
  EXPECT_EQ(g->reach, Reach::Remote);
  EXPECT_EQ(g->requested_model, "model-a");
  EXPECT_EQ(g->findings, "[{}]");
  EXPECT_EQ(g->seen_at, 11);
  EXPECT_FALSE(g->archived_at);
  EXPECT_FALSE(g->exploration_id);
  EXPECT_EQ(g->scope.context_id, origin_);

  // Context, method and scope are copied from the good row, leaving the reach as the value that
  // can't be read.
  must_exec(db(), "INSERT INTO exploration_generations(id, context_id, method, scope, status, provider, reach, "
                  "created_at, updated_at) SELECT 'far', context_id, method, scope, 'review', 'x', 'far_away', 1, 1 "
                  "FROM exploration_generations WHERE id = 'g'");
  auto far = get_generation(db(), "far");
  ASSERT_FALSE(far);
  EXPECT_EQ(far.error().kind(), ErrorKind::Db);
  EXPECT_NE(far.error().text().find("unknown AiReach: far_away"), std::string::npos);

  // The same copy with a NULL reach, which must read as none and not as an error.
  must_exec(db(), "INSERT INTO exploration_generations(id, context_id, method, scope, status, provider, reach, "
                  "created_at, updated_at) SELECT 'none', context_id, method, scope, 'review', 'x', NULL, 1, 1 "
                  "FROM exploration_generations WHERE id = 'g'");
  EXPECT_FALSE(get_generation(db(), "none")->reach);
}

TEST_F(GenerationRecord, AMissingRowOrAnUnreadableScopeFailsAsItsOwnKind) {
  auto missing = get_generation(db(), "nowhere");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "not found: conversion nowhere");

  // Valid JSON of a known version, but without the fields a scope needs, so it is the scope reader
  // that refuses it.
  generation("g", origin_, "running", "anthropic", 1, R"({"v":2})");
  auto broken = get_generation(db(), "g");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().kind(), ErrorKind::Json);
}

// The scope that proposals of AI applications stored before they were written
// through scope_to_json (the form tutorial vaults hold).
std::string early_proposal_scope(const std::string& context_id) {
  // Two things set this form apart from the current one: the contexts are listed under "standing",
  // and context_unit has a null target. The id goes in three times: as context, as standing entry
  // and as source.
  return R"({"v":2,"context_id":")" + context_id +
         R"(","budget_chars":0,"output_tokens":0,"item_cap":0,"hierarchical":false,"items":[],)"
         R"("context_unit":{"lines":[],"day":null,"target":null},"units":[],"maps":[],"standing":[{"id":")" +
         context_id +
         R"(","standing":"saved"}],"excluded_notebooks":[],"notebooks":[],"left_out":[],"thoughts":0,)"
         R"("answers":0,"notes":0,"references":0,"target":null,"sources":[")" +
         context_id + R"("]})";
}

TEST_F(GenerationRecord, AProposalsEarlyScopeReadsLikeTheCurrentOneButOnlyForProposals) {
  // Only context, contexts and sources are set. Comparing whole scopes below therefore also proves
  // that the zeros, empty lists and nulls of the early form read as the defaults.
  Scope current;
  current.context_id = origin_;
  current.contexts = {{origin_, Standing::Saved}};
  current.sources = {origin_};
  generation("early", origin_, "review", "mcp", 1, early_proposal_scope(origin_));
  generation("now", origin_, "review", "mcp", 1, *scope_to_json(current));
  auto early = get_generation(db(), "early");
  auto now = get_generation(db(), "now");
  ASSERT_TRUE(early) << early.error().display();
  ASSERT_TRUE(now) << now.error().display();
  EXPECT_EQ(early->scope, current);
  EXPECT_EQ(now->scope, current);

  // Outside proposals neither difference is read: the null target, then "standing" alone.
  std::string standing_alone = early_proposal_scope(origin_);
  // The search includes the closing brace, 14 characters in all, so it finds the target inside
  // context_unit and not the later one, which is followed by a comma. With that null gone, reading
  // gets as far as the missing "contexts".
  standing_alone.replace(standing_alone.find(R"("target":null})"), 14, R"("target":false})");
  generation("not-a-proposal", origin_, "review", "anthropic", 1, early_proposal_scope(origin_));
  generation("standing-alone", origin_, "review", "anthropic", 1, standing_alone);
  // The first scope has both differences and stops at the null target; the second has only
  // "standing" left, so each refusal is seen by itself.
  const std::pair<const char*, const char*> refusals[] = {
      {"not-a-proposal", "context_unit.target: invalid type: null"},
      {"standing-alone", R"(missing field "contexts")"},
  };
  for (const auto& [id, message] : refusals) {
    auto refused = get_generation(db(), id);
    ASSERT_FALSE(refused) << id;
    EXPECT_EQ(refused.error().kind(), ErrorKind::Json);
    EXPECT_NE(refused.error().text().find(message), std::string::npos) << refused.error().text();
  }
  EXPECT_TRUE(get_generation(db(), "early"));
}

TEST_F(GenerationRecord, AStatusChangeMovesRevAndTimeAndIsReportedAsAnUpdate) {
  generation("g", origin_, "running", "anthropic", 3);
  // Drops what the setup may have published, so the single batch expected below belongs to the
  // status change.
  batches_.clear();
  auto done = write_tx(vault_, [&](WriteTx& tx) -> Status {
    // Read inside the transaction, so the rev passed on is the one the update will raise.
    MOR_ASSIGN(Generation g, get_generation(tx.conn, "g"));
    return set_generation_status(tx, g, ConversionStatus::Stopped, "cancelled", "");
  });
  ASSERT_TRUE(done) << done.error().display();
  auto g = get_generation(db(), "g");
  EXPECT_EQ(g->status, ConversionStatus::Stopped);
  EXPECT_EQ(g->stop_reason, "cancelled");
  EXPECT_EQ(g->rev, 4);
  EXPECT_EQ(g->updated_at, kNow);
  // The log must name rev 4, the same number the row reached from 3.
  EXPECT_EQ(count("SELECT COUNT(*) FROM change_log WHERE entity_type = 'generation' AND entity_id = 'g' AND rev = 4"),
            1);
  ASSERT_EQ(batches_.size(), 1u);
  ASSERT_EQ(batches_[0].events.size(), 1u);
  EXPECT_EQ(batches_[0].events[0].entity, ChangeEntity::Generation);
  EXPECT_EQ(batches_[0].events[0].op, ChangeOp::Updated);
}

TEST_F(GenerationRecord, ADiscardedConversionRefusesAStatusChangeAndKeepsItsRow) {
  generation("g", origin_, "discarded", "anthropic", 5);
  batches_.clear();
  auto refused = write_tx(vault_, [&](WriteTx& tx) -> Status {
    MOR_ASSIGN(Generation g, get_generation(tx.conn, "g"));
    // No status check stands in the way of this call, so the refusal has to come from the database
    // when the update runs.
    return set_generation_status(tx, g, ConversionStatus::Running, "", "");
  });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::Db);
  EXPECT_NE(refused.error().text().find("is never changed"), std::string::npos);
  // The columns are joined without a separator: "discarded", rev 5 and updated_at 10, all as they
  // were put in.
  EXPECT_EQ(text("SELECT status || rev || updated_at FROM exploration_generations WHERE id = 'g'"), "discarded510");
  // The failed update returns before the change is recorded, so there is neither a log entry nor a
  // batch.
  EXPECT_EQ(count("SELECT COUNT(*) FROM change_log WHERE entity_type = 'generation'"), 0);
  EXPECT_TRUE(batches_.empty());
}

}  // namespace
}  // namespace mor
