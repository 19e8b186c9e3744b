/*
 * Runs the search tool through call on a test vault and compares its hits, its refusals and the
 * subjects written to the access log. A test first writes thoughts, contexts or notebooks that
 * share one rare word, then searches for that word, so the expected hits follow from what was just
 * written. The fixture's helpers all go through search, which unwraps the reply's hits;
 * last_subjects instead reads the log and so belongs right after the search it is about.
 */
#include "core/services/mcp/search_tool.h"

#include <gtest/gtest.h>

#include "core/services/proposals/proposal_test_vault.h"
#include "core/services/vault_operations.h"

namespace mor {
namespace {

using testing::expect_refusal;
using testing::must_exec;

class SearchTool : public testing::ProposalTestVault {
 protected:
  // A refused call is recorded as a test failure and then read as no hits, so a test that expects
  // an empty result cannot pass on an error.
  Json search(const Json& args) {
    auto reply = call("search", args);
    EXPECT_TRUE(reply) << args.dump() << ": " << reply.error().display();
    return reply ? (*reply)["hits"] : Json::array();
  }
  // Each hit as "type:id".
  std::vector<std::string> described(const Json& args) {
    std::vector<std::string> out;
    for (const Json& hit : search(args)) out.push_back(hit["type"].get<std::string>() + ":" + hit["id"].get<std::string>());
    return out;
  }
  // Filters after the call, so a `limit` in the arguments still applies to the group as the tool
  // cut it.
  std::vector<std::string> of_type(const Json& args, std::string_view type) {
    std::vector<std::string> out;
    for (const Json& hit : search(args))
      if (hit["type"] == type) out.push_back(hit["id"]);
    return out;
  }
  // Takes the row with the highest rowid, which is the newest call logged; another logged call in
  // between would hide the one meant.
  Json last_subjects() {
    return Json::parse(text("SELECT subjects FROM ai_client_access_log ORDER BY rowid DESC LIMIT 1"));
  }
};

// "lan har" finds only the first thought: Lanterns begins with lan and harbour with har, while the
// second thought has no word beginning with har. In the last two queries OR and NOT are words that
// must match too, and no word of either thought begins with them.
TEST_F(SearchTool, OnlyRunsOfLettersAndDigitsReachTheIndexAndEveryRunMustMatch) {
  const std::string both = thought(shared_, "Lanterns line the harbour wall");
  thought(shared_, "Lanterns alone");
  struct Case {
    const char* query;
    std::vector<std::string> thoughts;
  } cases[] = {
      {"  ,;:!? \"*\" -- () ", {}},
      {"lan har", {both}},
      {"\"lan\" OR har*", {}},  // OR is a word to find here, not an operator
      {"harbour NOT", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(of_type(Json{{"query", c.query}}, "thought"), c.thoughts) << c.query;
  // A query without a letter or digit is answered with an empty list, not refused.
  EXPECT_EQ(search(Json{{"query", "?!"}}), Json::array());
}

TEST_F(SearchTool, HitsComeInFourGroupsInTheirForms) {
  const std::string t = thought(shared_, "Walrus census notes");
  must_exec(db(), "UPDATE contexts SET description = 'walrus counting' WHERE id = '" + other_ + "'");
  notebook("nb", "Walrus field guide");
  generated_note("n1", "nb", "Walrus sightings", "Seen at dawn", {shared_});
  const Json hits = search(Json{{"query", "walrus"}});
  ASSERT_EQ(hits.size(), 4u) << hits.dump();
  EXPECT_EQ(hits[0]["type"], "context");
  EXPECT_EQ(hits[0]["id"], other_);
  EXPECT_EQ(hits[0]["snippet"], "«walrus» counting");
  EXPECT_EQ(hits[1]["type"], "thought");
  EXPECT_EQ(hits[1]["id"], t);
  EXPECT_EQ(hits[1]["context_id"], shared_);
  EXPECT_EQ(hits[1]["kind"], "thought");
  EXPECT_EQ(hits[1]["state"], "open");
  // Comparing the whole object also proves that no further key is present.
  EXPECT_EQ(hits[2], (Json{{"context_ids", {shared_}}, {"id", "n1"}, {"notebook_id", "nb"},
                           {"snippet", "«Walrus» sightings"}, {"title", "Walrus sightings"}, {"type", "note"}}));
  EXPECT_EQ(hits[3], (Json{{"id", "nb"}, {"notebook_id", "nb"}, {"snippet", "«Walrus» field guide"},
                           {"type", "notebook"}}));
  // Four hits give three subjects in hit order: the context itself, the thought's context, and one
  // `nb` shared by the note and its notebook.
  EXPECT_EQ(last_subjects(), (Json{other_, shared_, "nb"}));
}

TEST_F(SearchTool, ScopingByContextOrNotebookNarrowsEveryGroup) {
  const std::string mine = thought(shared_, "Osprey nest");
  const std::string theirs = thought(other_, "Osprey flight");
  // Written only to show that it stays out: no case below lists it, not even the unscoped one.
  const std::string hidden = thought(hidden_, "Osprey secret");
  notebook("nb-a", "Osprey from A");
  generated_note("a1", "nb-a", "Osprey note A", "body", {shared_});
  notebook("nb-b", "Osprey from B");
  generated_note("b1", "nb-b", "Osprey note B", "body", {other_});
  // A context scope drops the other context's thought and also the notebook without a note from
  // that context. A notebook scope leaves no thoughts at all, since those lie in contexts.
  struct Case {
    Json args;
    std::vector<std::string> hits;
  } cases[] = {
      {Json{{"query", "osprey"}},
       {"thought:" + mine, "thought:" + theirs, "note:a1", "note:b1", "notebook:nb-a", "notebook:nb-b"}},
      {Json{{"query", "osprey"}, {"context_id", shared_}}, {"thought:" + mine, "note:a1", "notebook:nb-a"}},
      {Json{{"query", "osprey"}, {"notebook_id", "nb-b"}}, {"note:b1", "notebook:nb-b"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got = described(c.args);
    std::vector<std::string> want = c.hits;
    // Within a group bm25 decides; compare each group as a set.
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << c.args.dump();
  }
  (void)hidden;
  // A hidden context and an unknown id get the same words, so the reply does not tell a client
  // that the hidden one exists.
  expect_refusal(call("search", Json{{"query", "osprey"}, {"context_id", hidden_}}), "not_found",
                 "no context with this id is shared with this client");
  expect_refusal(call("search", Json{{"query", "osprey"}, {"context_id", "no-such"}}), "not_found",
                 "no context with this id is shared with this client");
  // The only note of this notebook comes from the hidden context, which makes the notebook itself
  // unknown to the client.
  notebook("nb-h", "Osprey hidden");
  generated_note("h1", "nb-h", "Osprey note H", "body", {hidden_});
  expect_refusal(call("search", Json{{"query", "osprey"}, {"notebook_id", "nb-h"}}), "not_found",
                 "no notebook with this id is shared with this client");
  expect_refusal(call("search", Json{{"query", "osprey"}, {"limit", 21}}), "invalid",
                 "`limit` must be a whole number from 1 to 20");
  expect_refusal(call("search", Json{{"query", "osprey"}, {"scope", "all"}}), "invalid",
                 "search has no argument `scope` (it takes: query, limit, context_id, notebook_id)");
}

TEST_F(SearchTool, NoteHitsAreTakenFromFiveTimesTheLimitOfCandidates) {
  notebook("open", "Readable");
  // Ten weak matches, all readable: limit 3 reads up to 15 candidates, finds these ten and shows
  // three.
  for (int i = 0; i < 10; ++i)
    generated_note("r" + std::to_string(i), "open", "Entry " + std::to_string(i),
                   "heron among many other words that make this body long and the match weak here", {shared_});
  EXPECT_EQ(of_type(Json{{"query", "heron"}, {"limit", 3}}, "note").size(), 3u);

  notebook("closed", "Unreadable");
  generated_note("anchor", "closed", "Anchor", "keeps the notebook readable", {shared_});
  // Fifteen unreadable notes that rank above the ten readable ones. Limit 3 reads 15 candidates,
  // all of them unreadable, so nothing is left; limit 4 reads 20, the last five are readable, and
  // four of them are shown.
  for (int i = 0; i < 15; ++i)
    generated_note("u" + std::to_string(i), "closed", "Heron heron", "heron heron", {hidden_});
  EXPECT_EQ(of_type(Json{{"query", "heron"}, {"limit", 3}}, "note").size(), 0u);
  EXPECT_EQ(of_type(Json{{"query", "heron"}, {"limit", 4}}, "note").size(), 4u);
}

// One note from a hidden context is enough to keep the notebook's title out of the hits, although
// the readable note beside it is still found.
TEST_F(SearchTool, AWithheldTitleGivesNoTitleHit) {
  notebook("mixed", "Pelican routes");
  generated_note("seen", "mixed", "Pelican shown", "from the shared context", {shared_});
  generated_note("unseen", "mixed", "Pelican withheld", "from the private context", {hidden_});
  EXPECT_EQ(described(Json{{"query", "pelican"}}), std::vector<std::string>{"note:seen"});
}

TEST_F(SearchTool, AtMostFiftySubjectsAreLogged) {
  // Each round adds one matching context, note and notebook title. The note and the title lie in
  // different notebooks, so that no two hits share a subject and merging cannot bring the count
  // down.
  for (int i = 0; i < 20; ++i) {
    const std::string nb = "nb-" + std::to_string(i);
    notebook(nb, "Ledger " + std::to_string(i));
    generated_note(nb + "-n", nb, "Gannet " + std::to_string(i), "text", {shared_});
    const std::string titled = "titled-" + std::to_string(i);
    notebook(titled, "Gannet book " + std::to_string(i));
    generated_note(titled + "-n", titled, "Plain", "text", {shared_});
    ASSERT_FALSE(context("Gannet colony " + std::to_string(i), true).empty());
  }
  const Json hits = search(Json{{"query", "gannet"}});
  // Three groups of 20 hits, with no thoughts among them. The log keeps the first 50 of the 60
  // subjects in hit order, so the last one kept belongs to the tenth notebook hit.
  EXPECT_EQ(hits.size(), 60u);
  const Json subjects = last_subjects();
  ASSERT_EQ(subjects.size(), 50u);
  EXPECT_EQ(subjects[0], hits[0]["id"]);
  EXPECT_EQ(subjects[49], hits[49]["notebook_id"]);
}

TEST_F(SearchTool, AClientWithNoSharedContextFindsNothing) {
  thought(shared_, "Cormorant dive");
  notebook("nb", "Cormorant log");
  generated_note("n", "nb", "Cormorant", "text", {shared_});
  // Shows that the records can be found while shared, so the empty result below comes from the
  // switches alone.
  ASSERT_EQ(search(Json{{"query", "cormorant"}}).size(), 3u);
  ASSERT_TRUE(set_context_ai_enabled(vault_, shared_, false));
  ASSERT_TRUE(set_context_ai_enabled(vault_, other_, false));
  EXPECT_EQ(search(Json{{"query", "cormorant"}}), Json::array());
  // The search before this one had subjects, so an empty list here shows that a search without
  // hits is logged as well.
  EXPECT_EQ(last_subjects(), Json::array());
}

}  // namespace
}  // namespace mor
