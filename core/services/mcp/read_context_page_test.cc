/*
 * Exercises read_context through the tool call itself, against a test vault holding one shared
 * context. The tests pin how cursors, limits and the character budget cut the thread listing,
 * where answers and parentless thoughts are placed, and which keys a thought carries. They also
 * cover branches and the choice between page and window. The fixture adds the context's id to each
 * call, and tests fill the context through the vault helpers before reading it back.
 */
#include <gtest/gtest.h>

#include "core/services/mcp/mcp_test_vault.h"

namespace mor {
namespace {

using testing::must_exec;

using testing::thought_ids;

// Each test starts with a context that has a title, a description and a scratchpad but no
// thoughts. The current state is set to a lone space so that a test can show blank fields are left
// out of the reply.
class ReadContextPage : public testing::McpVaultTest {
 protected:
  void SetUp() override {
    McpVaultTest::SetUp();
    ctx_ = shared_context("Harbour survey");
    ASSERT_TRUE(autosave_context(vault_, ctx_,
                                 ContextPatch{.description = "Charting the old harbour",
                                              .current_state = " ",
                                              .scratchpad = "tide at six\nbuoy 4"},
                                 true));
  }
  // Six top-level thoughts t0 … t5.
  std::vector<std::string> six_thoughts() {
    std::vector<std::string> ids;
    ids.reserve(6);
    for (int i = 0; i < 6; ++i) ids.push_back(thought(ctx_, "note " + std::to_string(i)));
    return ids;
  }
  // The arguments are taken by value, so adding the id leaves a case's own Json as written for the
  // failure messages that dump it.
  Json page(Json args) {
    args["id"] = ctx_;
    return ok("read_context", args);
  }
  std::string page_refusal(Json args) {
    args["id"] = ctx_;
    return refusal("read_context", args);
  }
  std::string ctx_;
};

TEST_F(ReadContextPage, CursorsAreListingPositions) {
  const std::vector<std::string> t = six_thoughts();
  const std::string not_given = "invalid input: `cursor` is not one this server gave";
  // `fields` tells whether the context's written fields are expected, which holds for position 0
  // alone. Positions 6 and 18446744073709551615 lie at and past the end of six thoughts, and both
  // give an empty page, not a refusal.
  struct Case {
    Json args;
    std::vector<std::string> ids;
    Json next;
    bool fields;
  } cases[] = {
      {Json::object(), t, nullptr, true},
      {Json{{"cursor", "0"}}, t, nullptr, true},
      {Json{{"cursor", "+0"}, {"limit", 2}}, {t[0], t[1]}, "2", true},
      {Json{{"cursor", "+3"}}, {t[3], t[4], t[5]}, nullptr, false},
      {Json{{"cursor", "3"}, {"limit", 2}}, {t[3], t[4]}, "5", false},
      {Json{{"cursor", "0005"}}, {t[5]}, nullptr, false},
      {Json{{"cursor", "6"}}, {}, nullptr, false},
      {Json{{"cursor", "18446744073709551615"}}, {}, nullptr, false},
  };
  for (const Case& c : cases) {
    Json reply = page(c.args);
    EXPECT_EQ(thought_ids(reply), c.ids) << c.args.dump();
    EXPECT_EQ(reply["next_cursor"], c.next) << c.args.dump();
    EXPECT_EQ(reply["thoughts_total"], 6) << c.args.dump();
    EXPECT_EQ(reply.contains("description"), c.fields) << c.args.dump();
    // The page reader writes no `mode` key, so its absence shows that these cursors did not reach
    // the window reader.
    EXPECT_FALSE(reply.contains("mode")) << c.args.dump();
  }
  // 18446744073709551616 is one more than 64 unsigned bits hold. The last two cases show that
  // spaces around a number are not trimmed.
  for (const char* cursor : {"-1", "3.0", "x", "18446744073709551616", "+", "+-3", " 3", "3 "})
    EXPECT_EQ(page_refusal(Json{{"cursor", cursor}}), not_given) << cursor;
  // A blank or non-text cursor is refused while the argument is read, before the position is
  // parsed, hence the different message.
  EXPECT_EQ(page_refusal(Json{{"cursor", " "}}), "invalid input: `cursor` must be non-empty text");
  EXPECT_EQ(page_refusal(Json{{"cursor", 3}}), "invalid input: `cursor` must be non-empty text");
  // The limit is checked before the cursor.
  EXPECT_EQ(page_refusal(Json{{"cursor", "x"}, {"limit", 151}}),
            "invalid input: `limit` must be a whole number from 1 to 150");
  // 150 is the highest limit accepted; 151 was refused above.
  EXPECT_EQ(thought_ids(page(Json{{"limit", 150}})), t);
}

TEST_F(ReadContextPage, TheFirstPageCarriesTheContextsWrittenFields) {
  Json reply = page(Json::object());
  // Comparing whole dumps also catches keys that should not be there: `current_state` was saved as
  // a space and must not appear.
  EXPECT_EQ(reply.dump(), Json({{"description", "Charting the old harbour"},
                                {"id", ctx_},
                                {"next_cursor", nullptr},
                                {"scratchpad", "tide at six\nbuoy 4"},
                                {"thoughts", Json::array()},
                                {"thoughts_total", 0},
                                {"title", "Harbour survey"}})
                              .dump());
  // The subjects are logged as a JSON array holding the context's id, the same id the page reader
  // returns beside its reply.
  EXPECT_EQ(text("SELECT subjects || ' ' || outcome FROM ai_client_access_log"), Json({ctx_}).dump() + " ok");
}

TEST_F(ReadContextPage, TheBudgetCutsBeforeTheThoughtThatWouldPassIt) {
  // Larger than the whole budget of 120,000, yet the first case expects it alone on its page,
  // because the first thought of a page is not measured against the budget.
  const std::string huge = thought(ctx_, std::string(130'000, 'h'));
  const std::string small = thought(ctx_, "small");
  const std::string half = thought(ctx_, std::string(60'000, 'a'));
  const std::string other_half = thought(ctx_, std::string(59'995, 'b'));
  const std::string over = thought(ctx_, "just over");
  struct Case {
    std::string cursor;
    std::vector<std::string> ids;
    Json next;
  } cases[] = {
      {"0", {huge}, "1"},
      {"1", {small, half, other_half}, "4"},  // 5 + 60,000 + 59,995 = 120,000 exactly
      {"2", {half, other_half}, "4"},  // 120,004 with the next
      {"4", {over}, nullptr},
  };
  // With cursor "1" the sum reaches 120,000 and still fits, since the budget must be passed, not
  // met, to end a page. The nine characters of "just over" then no longer fit, so the page stops
  // at position 4.
  for (const Case& c : cases) {
    Json reply = page(Json{{"cursor", c.cursor}});
    EXPECT_EQ(thought_ids(reply), c.ids) << c.cursor;
    EXPECT_EQ(reply["next_cursor"], c.next) << c.cursor;
  }
}

TEST_F(ReadContextPage, AnswersSitBeneathTheirQuestion) {
  const std::string root = thought(ctx_, "the north pier");
  const std::string q1 = question(ctx_, "how deep is the channel?");
  const std::string q2 = question(ctx_, "when was it dredged?");
  // This thought has three places it could go: beneath its parent `root`, or under either question
  // it answers.
  const std::string both = thought(ctx_, "nine metres, dredged in spring", root);
  link_answer(both, q1);
  link_answer(both, q2);
  const std::string plain_answer = answer(q2, "in spring");

  Json reply = page(Json::object());
  // The doubly linked answer is listed once, under the first question it was linked to, and not
  // beneath its parent. The second question keeps just its plain answer.
  EXPECT_EQ(thought_ids(reply), (std::vector<std::string>{root, q1, both, q2, plain_answer}));
  const Json& t = reply["thoughts"];
  EXPECT_EQ(t[2]["depth"], 1);
  EXPECT_EQ(t[2]["answers"], q1);  // the earlier link
  // `beneath` still names the parent although the thought is placed under a question, so a reader
  // can see both relations.
  EXPECT_EQ(t[2]["beneath"], root);
  EXPECT_EQ(t[4]["answers"], q2);
  // The plain answer was written without a parent, so it has nothing to name here.
  EXPECT_FALSE(t[4].contains("beneath"));
}

TEST_F(ReadContextPage, ThoughtObjectsCarryOnlyTheKeysThatApply) {
  const std::string plain = thought(ctx_, "a bare note");
  const std::string q = question(ctx_, "who keeps the lighthouse?");
  ASSERT_TRUE(update_entry(vault_, q, EntryPatch{.rationale = "the log names three keepers"}));
  ASSERT_TRUE(mark_entry_in_progress(vault_, q, true));
  // The question is both the parent of this thought and what it answers, so `beneath` and
  // `answers` are both expected on it.
  const std::string addressed = thought(ctx_, "answered already", q);
  ASSERT_TRUE(mark_entry_considered(vault_, addressed, true));
  link_answer(addressed, q);
  // A rationale of white space alone counts as none, so the key list of this thought must not hold
  // `rationale`.
  ASSERT_TRUE(update_entry(vault_, plain, EntryPatch{.rationale = " \n "}));

  // The JSON object iterates its keys in alphabetical order, so the expected lists are written in
  // that order.
  auto keys = [](const Json& object) {
    std::vector<std::string> out;
    for (const auto& [k, v] : object.items()) out.push_back(k);
    return out;
  };
  Json t = page(Json::object())["thoughts"];
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(keys(t[0]), (std::vector<std::string>{"created_at", "depth", "id", "kind", "state", "text"}));
  EXPECT_EQ(t[0]["text"], "a bare note");
  EXPECT_EQ(t[0]["kind"], "thought");
  EXPECT_EQ(t[0]["state"], "open");
  EXPECT_EQ(keys(t[1]),
            (std::vector<std::string>{"created_at", "depth", "id", "in_progress", "kind", "rationale", "state", "text"}));
  EXPECT_EQ(t[1]["rationale"], "the log names three keepers");
  // Marking the thought as considered adds `addressed`, and `state` is still present beside it.
  EXPECT_EQ(keys(t[2]), (std::vector<std::string>{"addressed", "answers", "beneath", "created_at", "depth", "id", "kind",
                                                  "state", "text"}));
}

TEST_F(ReadContextPage, AThoughtWhoseParentLeftIsARootThatKeepsBeneath) {
  const std::string other = shared_context("Boatyard");
  const std::string moved_parent = thought(ctx_, "to be moved");
  const std::string stays = thought(ctx_, "stays behind", moved_parent);
  // Moving the child first and taking it back leaves it here once its parent has gone.
  for (const std::string& id : {stays, moved_parent}) {
    vault_.shared->clock_override = (clock_ += 1000);  // two moves, two groups
    ASSERT_TRUE(move_entry(vault_, id, other));
  }
  // Only the child comes back; its parent stays in the other context and so is missing from this
  // listing.
  ASSERT_TRUE(restore_moved_entry(vault_, stays));
  const std::string deleted_parent = thought(ctx_, "to be deleted");
  const std::string orphan = thought(ctx_, "orphan", deleted_parent);
  // The thought store deletes a thread whole; a vault from before that rule can hold this.
  must_exec(db(), "UPDATE entries SET deleted_at = 9 WHERE id = '" + deleted_parent + "'");

  // Both thoughts lost their parent, one to a move and one to a deletion. Each is raised to depth
  // 0 but still names the parent's id, so `beneath` can point at a thought that the reply does not
  // list.
  Json t = page(Json::object())["thoughts"];
  ASSERT_EQ(thought_ids(page(Json::object())), (std::vector<std::string>{stays, orphan}));
  EXPECT_EQ(t[0]["depth"], 0);
  EXPECT_EQ(t[0]["beneath"], moved_parent);
  EXPECT_EQ(t[1]["depth"], 0);
  EXPECT_EQ(t[1]["beneath"], deleted_parent);
}

TEST_F(ReadContextPage, ABranchIsAThoughtAndTheRunBeneathIt) {
  const std::string a = thought(ctx_, "a");
  const std::string b = thought(ctx_, "b", a);
  const std::string c = thought(ctx_, "c", b);
  const std::string d = thought(ctx_, "d", a);
  // The listing is now a, b, c, d, e at depths 0, 1, 2, 1, 0. Branch a therefore ends at e, and
  // branch b ends at d, its sibling.
  const std::string e = thought(ctx_, "e");
  const std::string deleted = thought(ctx_, "deleted");
  ASSERT_TRUE(delete_entry(vault_, deleted));
  struct Case {
    Json args;
    std::vector<std::string> ids;
    int total;
  } cases[] = {
      {Json{{"branch", a}}, {a, b, c, d}, 4},
      {Json{{"branch", b}}, {b, c}, 2},
      {Json{{"branch", e}}, {e}, 1},
      {Json{{"branch", c}}, {c}, 1},
      {Json{{"branch", a}, {"cursor", "2"}, {"limit", 1}}, {c}, 4},
  };
  // In the last case the cursor counts within the branch: a is 0, b is 1 and c is 2. The total
  // stays 4, the size of the branch and not of the page or the context.
  for (const Case& k : cases) {
    Json reply = page(k.args);
    EXPECT_EQ(thought_ids(reply), k.ids) << k.args.dump();
    EXPECT_EQ(reply["thoughts_total"], k.total) << k.args.dump();
    EXPECT_EQ(reply["branch"], k.args["branch"]) << k.args.dump();
    // Even at position 0 a branch leaves out the context's written fields.
    EXPECT_FALSE(reply.contains("description")) << k.args.dump();
  }
  EXPECT_EQ(page(Json{{"branch", b}})["thoughts"][1]["depth"], 2);  // depths stay as in the whole listing
  // A deleted thought is refused in the same words as an unknown id. The id is echoed through a
  // preview, so one of 100 characters comes back as 80 and an ellipsis.
  EXPECT_EQ(page_refusal(Json{{"branch", deleted}}), "not found: no thought with this id in this context: " + deleted);
  EXPECT_EQ(page_refusal(Json{{"branch", std::string(100, 'n')}}),
            "not found: no thought with this id in this context: " + std::string(80, 'n') + "\u2026");
  EXPECT_EQ(page_refusal(Json{{"branch", ""}}), "invalid input: `branch` must be non-empty text");
  // branch given as null is no branch.
  EXPECT_TRUE(page(Json{{"branch", nullptr}}).contains("description"));
}

TEST_F(ReadContextPage, OnlyWindowArgumentsOrAWindowCursorChooseAWindow) {
  six_thoughts();
  // Presence decides, not value: an empty filter and `only_matches` set to false both choose a
  // window, while five nulls do not. The cursor "9:x" does so by its colon alone.
  struct Case {
    Json args;
    bool window;
  } cases[] = {
      {Json{{"limit", 2}}, false},
      {Json{{"filter", nullptr}, {"order", nullptr}, {"since", nullptr}, {"until", nullptr}, {"only_matches", nullptr}},
       false},
      {Json{{"cursor", "9:x"}}, true},
      {Json{{"order", "oldest"}}, true},
      {Json{{"filter", Json::object()}}, true},
      {Json{{"since", 0}}, true},
      {Json{{"until", 1}}, true},
      {Json{{"only_matches", false}}, true},
  };
  // A page reply has no `mode`, so the lookup falls back to "page" for it.
  for (const Case& c : cases) EXPECT_EQ(page(c.args).value("mode", "page") == "window", c.window) << c.args.dump();
}

}  // namespace
}  // namespace mor
