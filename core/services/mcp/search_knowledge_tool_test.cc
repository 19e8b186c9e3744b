/*
 * Tests the search_knowledge tool from its arguments to its JSON reply, together with the rounding
 * of scores. Notebooks and notes are stored first, with an embedded chunk where meaning should
 * match too. The call then goes either through the fixture's plain route or through call_with,
 * which supplies a query vector by hand so that no model is needed. Replies are checked for what
 * matched, what is withheld and what reaches the access log.
 */
#include "core/services/mcp/search_knowledge_tool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/services/proposals/proposal_test_vault.h"
#include "core/services/vault_operations.h"

namespace mor {
namespace {

using testing::expect_refusal;
using testing::must_exec;

constexpr std::string_view kModel = "test/model@1";

class SearchKnowledgeTool : public testing::ProposalTestVault {
 protected:
  // A call as answer_tool_call makes it, with the query vector given.
  Result<Json> call_with(const Json& args, const std::optional<QueryVector>& query) {
    return write_tx(vault_, [&](WriteTx& tx) {
      return dispatch_tool_call(tx, mcp_tools(), client_, "search_knowledge", args, query);
    });
  }
  // One stored chunk whose vector scores `score` against the query along the first axis.
  void chunk(const std::string& note_id, float score) {
    // Against the query (1, 0, 0, 0) the dot product is the score itself, as the 0.25 is
    // multiplied by zero. The vector has four floats, in line with the 4 stored as dims.
    std::vector<float> floats{score, 0.25f, 0.0f, 0.0f};
    std::vector<unsigned char> bytes(floats.size() * 4);
    std::memcpy(bytes.data(), floats.data(), bytes.size());
    auto stmt = db().prepare(
        "INSERT INTO knowledge_chunks(note_id, ordinal, notebook_id, note_rev, notebook_rev, text_hash, model_id, "
        "dims, vector, embedded_at) SELECT n.id, 0, n.exploration_id, n.rev, x.rev, 'h', ?2, 4, ?3, 1 "
        "FROM exploration_notes n JOIN explorations x ON x.id = n.exploration_id WHERE n.id = ?1");
    ASSERT_TRUE(stmt);
    stmt->bind(1, note_id).bind(2, kModel);
    // The blob is the floats' 16 raw bytes; the buffer stays alive until the statement has run.
    stmt->bind_blob(3, bytes.data(), bytes.size());
    ASSERT_TRUE(stmt->run());
  }
  static QueryVector along_first_axis() { return QueryVector{std::string(kModel), {1.0f, 0.0f, 0.0f, 0.0f}, 0.5f}; }
};

TEST(KnowledgeToolScore, ScoresAreRoundedToFourPlacesAwayFromZero) {
  struct Case {
    double score;
    std::optional<double> rounded;
  } cases[] = {
      {0.123456, 0.1235}, {-0.123456, -0.1235}, {0.12344, 0.1234}, {1.0, 1.0}, {0.0, 0.0},
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
      {std::numeric_limits<double>::infinity(), std::nullopt},
      {std::numeric_limits<double>::max(), std::nullopt},
  };
  for (const Case& c : cases) {
    // Exact comparison works: 0.123456 becomes 1234.56, then 1235, and 1235 divided by 10,000
    // gives the same double as the literal 0.1235.
    EXPECT_EQ(rounded_score(c.score), c.rounded) << c.score;
    KnowledgeHit hit;
    hit.score = c.score;
    const Json form = knowledge_tool_hit_json(hit);
    EXPECT_EQ(form["score"], c.rounded ? Json(*c.rounded) : Json(nullptr)) << c.score;
  }
}

TEST_F(SearchKnowledgeTool, WithoutTheModelWordsAloneAnswer) {
  notebook("nb", "Kelp forests");
  generated_note("n", "nb", "Kelp growth", "Kelp grows fast in cold water", {shared_});
  auto reply = call("search_knowledge", Json{{"query", "kelp"}});
  ASSERT_TRUE(reply) << reply.error().display();
  EXPECT_EQ((*reply)["semantic"], false);
  // At least one, not exactly one, because the notebook's title holds the search word as well.
  ASSERT_GE((*reply)["hits"].size(), 1u) << reply->dump();
  const Json& hit = (*reply)["hits"][0];
  EXPECT_EQ(hit["note_id"], "n");
  EXPECT_EQ(hit["notebook_title"], "Kelp forests");
  EXPECT_EQ(hit["matched"], Json{"keyword"});
  EXPECT_EQ(hit["title"], "Kelp growth");
  EXPECT_EQ(hit["context_ids"], Json{shared_});
  // The log is read before the refused calls below, since the query takes the newest row. The
  // notebook is listed once however many hits it gave.
  EXPECT_EQ(text("SELECT subjects FROM ai_client_access_log ORDER BY rowid DESC LIMIT 1"), "[\"nb\"]");
  expect_refusal(call("search_knowledge", Json{{"query", "kelp"}, {"limit", 0}}), "invalid",
                 "`limit` must be a whole number from 1 to 20");
  // A query of blanks counts as missing.
  expect_refusal(call("search_knowledge", Json{{"query", " "}}), "invalid", "`query` is required");
}

TEST_F(SearchKnowledgeTool, AHitFoundBothWaysSaysSo) {
  notebook("nb", "Reef survey");
  generated_note("n", "nb", "Coral bleaching", "Coral bleaching follows warm spells", {shared_});
  chunk("n", 0.9f);
  auto reply = call_with(Json{{"query", "coral"}}, along_first_axis());
  ASSERT_TRUE(reply) << reply.error().display();
  EXPECT_EQ((*reply)["semantic"], true);
  // The word and the vector lead to the same note, which must come back as one hit and not two.
  // The notebook's title lacks the word, so it adds none.
  ASSERT_EQ((*reply)["hits"].size(), 1u) << reply->dump();
  EXPECT_EQ((*reply)["hits"][0]["matched"], (Json{"keyword", "semantic"}));
}

TEST_F(SearchKnowledgeTool, AWithheldTitleShowsNullAndGivesNoTitleHit) {
  notebook("nb", "Tern colonies");
  generated_note("seen", "nb", "Tern counts", "Arctic tern counts rose", {shared_});
  // This note draws on the hidden context. It stays out of the hits, and its presence also
  // withholds the notebook's title.
  generated_note("unseen", "nb", "Tern private", "Tern notes from the private context", {hidden_});
  auto reply = call("search_knowledge", Json{{"query", "tern"}});
  ASSERT_TRUE(reply) << reply.error().display();
  const Json& hits = (*reply)["hits"];
  ASSERT_EQ(hits.size(), 1u) << reply->dump();
  EXPECT_EQ(hits[0]["note_id"], "seen");
  // The title "Tern colonies" matches the query too, so the single hit above shows that a withheld
  // title is neither printed nor found.
  EXPECT_EQ(hits[0]["notebook_title"], nullptr);
}

TEST_F(SearchKnowledgeTool, AClientWithNoSharedContextFindsNothing) {
  notebook("nb", "Puffin burrows");
  generated_note("n", "nb", "Puffin", "Puffin burrows", {shared_});
  // Both contexts are switched off, as one still shared would keep the early empty answer from
  // being reached.
  ASSERT_TRUE(set_context_ai_enabled(vault_, shared_, false));
  ASSERT_TRUE(set_context_ai_enabled(vault_, other_, false));
  auto reply = call("search_knowledge", Json{{"query", "puffin"}});
  ASSERT_TRUE(reply) << reply.error().display();
  EXPECT_EQ(*reply, (Json{{"hits", Json::array()}, {"semantic", false}}));
}

}  // namespace
}  // namespace mor
