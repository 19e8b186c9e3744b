/*
 * Checks the proposal_status tool and its status words. The fixture proposes five notes through
 * the real tool, and the tests then set the outcomes directly in the database, so no review has to
 * be played through. They cover the reply before and after a decision, the words for generation
 * statuses, and the refusals, along with what the access log records.
 */
#include "core/services/mcp/proposal_status.h"

#include <gtest/gtest.h>

#include "core/services/proposals/proposal_test_vault.h"

namespace mor {
namespace {

using testing::expect_refusal;
using testing::must_exec;

class ProposalStatus : public testing::ProposalTestVault {
 protected:
  void SetUp() override {
    ProposalTestVault::SetUp();
    std::string cited = thought(shared_, "a thought");
    std::vector<Json> notes;
    // Each title names the outcome its section is given later, and decide finds the row by that
    // title.
    for (const char* title : {"Kept", "Edited", "Left out", "Stale", "Waiting"})
      notes.push_back({{"title", title}, {"text", std::string(title) + " text"}, {"sources", {cited}}});
    proposal_ = propose(Json{{"title", "Five notes"}, {"notes", notes}});
  }
  // Matches on the title alone, across all proposals, so titles must stay unique within a test.
  void decide(const std::string& title, const std::string& status) {
    must_exec(db(), "UPDATE exploration_note_proposals SET status = '" + status + "' WHERE title = '" + title + "'");
  }
  std::string proposal_;
};

TEST_F(ProposalStatus, TellsTheClientWhatBecameOfEachSection) {
  // The extra argument shows that unknown ones are ignored by this tool.
  auto waiting = call("proposal_status", Json{{"id", proposal_}, {"other", 1}});
  ASSERT_TRUE(waiting) << waiting.error().display();
  EXPECT_EQ((*waiting)["status"], "waiting for the user's review");
  // Null because nothing has been approved yet.
  EXPECT_EQ((*waiting)["notebook_id"], nullptr);
  EXPECT_EQ((*waiting)["sections"][0].dump(), R"({"status":"waiting","title":"Kept"})");

  must_exec(db(), "INSERT INTO explorations(id, title, destination, created_at, updated_at) "
                  "VALUES ('nb', 'Five notes', 'knowledge', 1, 1)");
  decide("Kept", "accepted");
  decide("Edited", "accepted_edited");
  decide("Left out", "rejected");
  decide("Stale", "stale");
  // Not a known status, so the reply must repeat it as stored.
  decide("Waiting", "someday");
  // Both columns are needed: the status counts as approved, and only then is the notebook id
  // passed on.
  must_exec(db(), "UPDATE exploration_generations SET status = 'partly_applied', exploration_id = 'nb' WHERE id = '" +
                      proposal_ + "'");
  auto decided = call("proposal_status", Json{{"id", proposal_}});
  ASSERT_TRUE(decided) << decided.error().display();
  // Compared as text, which also fixes the order of the sections.
  EXPECT_EQ(decided->dump(),
            Json({{"id", proposal_},
                  {"notebook_id", "nb"},
                  {"sections",
                   {{{"status", "approved"}, {"title", "Kept"}},
                    {{"status", "approved, edited by the user"}, {"title", "Edited"}},
                    {{"status", "left out by the user"}, {"title", "Left out"}},
                    {{"status", "not applied: the note changed meanwhile"}, {"title", "Stale"}},
                    {{"status", "someday"}, {"title", "Waiting"}}}},
                  {"status", "approved in part"},
                  {"title", "Five notes"}})
                .dump());
  // The newest log row must name the proposal as its one subject, written as a JSON array.
  EXPECT_EQ(text("SELECT subjects FROM ai_client_access_log WHERE tool = 'proposal_status' ORDER BY rowid DESC LIMIT 1"),
            "[\"" + proposal_ + "\"]");
}

TEST_F(ProposalStatus, TheWordsForEveryGenerationStatus) {
  // The archived flag changes the words for "review"; "applied" and "discarded" are tried with it
  // set to show that it has no effect there.
  const std::tuple<std::string, bool, std::string> words[] = {
      {"review", false, "waiting for the user's review"}, {"review", true, "set aside by the user"},
      {"applied", true, "approved"},                      {"partly_applied", false, "approved in part"},
      {"discarded", true, "discarded by the user"},       {"running", false, "unknown"},
  };
  for (const auto& [status, archived, said] : words) EXPECT_EQ(generation_status_words(status, archived), said) << status;
}

TEST_F(ProposalStatus, OnlyTheClientsOwnProposalsAreShared) {
  // A second client in the same vault, used to ask for a proposal it did not make.
  std::string stranger = client("Another app", true);
  const std::string not_shared = "no proposal with this id is shared with this client";
  expect_refusal(call_as(stranger, "proposal_status", Json{{"id", proposal_}}), "not_found", not_shared);
  expect_refusal(call("proposal_status", Json{{"id", kConversion}}), "not_found", not_shared);
  // The id is looked up as given, without trimming, so a leading space makes it a different id.
  expect_refusal(call("proposal_status", Json{{"id", " " + proposal_}}), "not_found", not_shared);
  // A missing id, a blank one and a number all count as no id at all.
  for (const Json& args : {Json::object(), Json{{"id", "  "}}, Json{{"id", 5}}})
    expect_refusal(call("proposal_status", args), "invalid", "`id` is required");
  // Three calls refused as not found and three as invalid make six, so both kinds reach the log,
  // including the other client's call.
  EXPECT_EQ(count("SELECT COUNT(*) FROM ai_client_access_log WHERE tool = 'proposal_status' AND outcome = 'refused'"), 6);
}

}  // namespace
}  // namespace mor
