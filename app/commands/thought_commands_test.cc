/*
 * Drives the commands that write and list thoughts, links and highlights with JSON arguments, and
 * checks both the answers and the rows behind them. The fixture stands the clock still and counts
 * the announced change batches, so the tests can tell a real write from a call that left
 * everything as it was. Answers are read through `json_of` and refusals through `refusal`, while
 * `only` and `number` look straight into the tables. Each test starts from the same three thoughts
 * in two contexts.
 */
#include <gtest/gtest.h>

#include "app/commands/command_table_test.h"
#include "core/changes/notify.h"
#include "core/records/link_id.h"
#include "core/testing/fixture_db.h"

namespace mor::app {
namespace {

using testing::must_exec;

// Far from the times 1 to 7 of the fixture's rows, so a time equal to `kNow` was set by a command.
constexpr int64_t kNow = 50'000;

// The thought, link and highlight commands through the table, on this thread, as the user.
class ThoughtCommands : public CommandTableTest {
 protected:
  // The rows go in by plain SQL at rev 2, which leaves `change_log` empty; the tests can thus
  // count log rows from zero. `q` is the one question, `t` shares its context, and `elsewhere`
  // sits in the other one.
  void SetUp() override {
    CommandTableTest::SetUp();
    vault_.shared->clock_override = kNow;
    set_change_sink(*vault_.shared, [this](const ChangeBatch&) { ++batches_; });
    must_exec(vault_.shared->writer, R"(
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES
        ('c1', 'Plan', 1, 1, 1), ('c2', 'Other', 1, 1, 1);
      INSERT INTO entries(id, context_id, kind, body, state, created_at, updated_at, rev) VALUES
        ('q', 'c1', 'question', 'which store?', 'open', 5, 5, 2),
        ('t', 'c1', 'thought', 'alpha beta', 'open', 6, 6, 2),
        ('elsewhere', 'c2', 'thought', 'over there', 'open', 7, 7, 2);
    )");
  }
  Json json_of(const std::string& name, const char* args) { return Json::parse(ok(name, args)); }
  // The CommandError of a refused call as "code: message", or the bare text.
  std::string refusal(const std::string& name, const char* args) {
    // Arguments that can't be decoded are refused with a bare string, while errors from the work
    // itself are objects with a code and a message. Both end up as one line of text, so a test
    // also shows which of the two it got.
    auto reply = call(name, args);
    EXPECT_FALSE(reply.ok) << name << " " << args;
    const auto& v = std::get<OrderedJson>(reply.value);
    return v.is_object() ? v["code"].get<std::string>() + ": " + v["message"].get<std::string>() : dump(reply);
  }
  // Both helpers read through the writer's connection, the one the fixture's rows were written
  // with.
  std::string only(std::string_view sql) { return testing::query_text(vault_.shared->writer, sql); }
  int64_t number(std::string_view sql) { return testing::query_int(vault_.shared->writer, sql); }

  // Raised by the sink for each announced batch. Tests compare it before and after a call instead
  // of with a fixed number.
  int batches_ = 0;
};

TEST_F(ThoughtCommands, ArgumentsAreDecodedBeforeAnyWork) {
  struct Case {
    std::string name;
    const char* args;
    std::string text;
  };
  // Each case breaks one thing: a missing field, a word in the wrong case, a fraction or a number
  // where another type belongs, or a word outside the list. 9223372036854775808 is one more than a
  // signed 64-bit integer can hold, and it is refused, not wrapped or cut. A missing top-level
  // argument is worded as a missing key, a missing field inside an object as a missing field.
  const Case cases[] = {
      {"entry_add", R"({"input": {"context_id": "c1", "body": "x"}})",
       "invalid args `input` for command `entry_add`: missing field `kind`"},
      {"entry_add", R"({"input": {"context_id": "c1", "kind": "Fact", "body": "x"}})",
       "invalid args `input` for command `entry_add`: invalid type for field `kind`, expected one of thought, "
       "observation, question, decision, insight, action, fact"},
      {"entry_update", R"({"id": "t", "patch": {"expected_rev": 1.5}})",
       "invalid args `patch` for command `entry_update`: invalid type for field `expected_rev`, expected a signed "
       "64-bit integer"},
      {"entry_set_state", R"({"id": "q"})",
       "invalid args `entry_state` for command `entry_set_state`: command entry_set_state missing required key "
       "entry_state"},
      {"entry_set_state", R"({"id": "q", "entry_state": "resolved", "answer": "a file"})",
       "invalid args `answer` for command `entry_set_state`: invalid type, expected an object"},
      {"entry_set_state", R"({"id": "q", "entry_state": "resolved", "answer": {"body": "a file"}})",
       "invalid args `answer` for command `entry_set_state`: missing field `kind`"},
      {"entry_set_in_progress", R"({"id": "q", "in_progress": 1})",
       "invalid args `in_progress` for command `entry_set_in_progress`: invalid type, expected a boolean"},
      {"entry_list_by_kind", R"({"entry_state": "closed"})",
       "invalid args `entry_state` for command `entry_list_by_kind`: invalid type, expected one of open, resolved, "
       "dropped, superseded"},
      {"entry_list_marked", R"({"limit": 9223372036854775808})",
       "invalid args `limit` for command `entry_list_marked`: invalid type, expected a signed 64-bit integer"},
      {"link_add", R"({"input": {"from_type": "entry", "from_id": "t", "to_type": "entry", "to_id": "q",
                                  "relation": "linked"}})",
       "invalid args `input` for command `link_add`: invalid type for field `relation`, expected one of related, "
       "derived_from, answers, supersedes, evolved_from, cites"},
      {"highlight_add", R"({"entry_id": "t", "start": 0.5, "end": 3, "color": "green"})",
       "invalid args `start` for command `highlight_add`: invalid type, expected a signed 64-bit integer"},
      {"highlight_remove", R"({"ids": "h1"})",
       "invalid args `ids` for command `highlight_remove`: invalid type, expected a sequence"},
      {"entry_move", R"({"id": "t"})",
       "invalid args `to_context_id` for command `entry_move`: command entry_move missing required key "
       "to_context_id"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.name, c.args), c.text) << c.args;
  // None of the refused calls got as far as a write.
  EXPECT_EQ(number("SELECT count(*) FROM change_log"), 0);
}

TEST_F(ThoughtCommands, AddingAndEditingAnswerTheThoughtAsStored) {
  // The kind may be written as an object with one key, and the unknown `extra` is passed over. The
  // spaces around the body are kept as sent, although a body of nothing but spaces is refused
  // further down.
  Json added = json_of("entry_add", R"({"input": {"context_id": "c1", "kind": {"decision": null}, "body": " go ",
                                                  "parent_id": "q", "extra": 1}})");
  EXPECT_EQ(added["kind"], "decision");
  EXPECT_EQ(added["body"], " go ");
  EXPECT_EQ(added["rationale"], "");
  EXPECT_EQ(added["parent_id"], "q");
  EXPECT_EQ(added["highlights"], Json::array());
  EXPECT_EQ(added.size(), 18u);

  // `expected_rev` names the revision the caller last saw. The stored 2 matches, so the edit goes
  // through and makes it 3; the same 2 sent again is a conflict and leaves the text alone.
  Json edited = json_of("entry_update", R"({"id": "t", "patch": {"body": "alpha gamma", "expected_rev": 2}})");
  EXPECT_EQ(edited["rev"], 3);
  EXPECT_EQ(edited["updated_at"], kNow);
  EXPECT_EQ(refusal("entry_update", R"({"id": "t", "patch": {"body": "alpha delta", "expected_rev": 2}})"),
            "conflict: conflict: thought changed (have rev 2, stored rev 3)");
  // An empty patch answers the thought as it stands and announces nothing, so its rev stays at 3.
  const int before = batches_;
  EXPECT_EQ(json_of("entry_update", R"({"id": "t", "patch": {}})"), edited);
  EXPECT_EQ(batches_, before);
  EXPECT_EQ(refusal("entry_add", R"({"input": {"context_id": "c1", "kind": "thought", "body": "  "}})"),
            "invalid: invalid input: an entry needs some text");
}

// The answer becomes a thought of its own, tied to the question by an `answers` link that runs
// from the answer to the question. The command still replies with the question, which is why the
// answer has to be looked up through the link.
TEST_F(ThoughtCommands, ResolvingAQuestionCarriesAnAnswerObject) {
  Json resolved = json_of("entry_set_state",
                          R"({"id": "q", "entry_state": "resolved", "answer": {"kind": "decision", "body": "SQLite"}})");
  EXPECT_EQ(resolved["id"], "q");
  EXPECT_EQ(resolved["state"], "resolved");
  EXPECT_EQ(resolved["resolved_at"], kNow);
  EXPECT_EQ(only("SELECT e.kind || ' ' || e.body FROM links l JOIN entries e ON e.id = l.from_id "
                 "WHERE l.relation = 'answers' AND l.to_id = 'q'"),
            "decision SQLite");
  // The question is resolved by now and still takes another answer; without a kind it becomes a
  // thought.
  Json answer = json_of("entry_answer", R"({"question_id": "q", "body": "or files"})");
  EXPECT_EQ(answer["kind"], "thought");
  EXPECT_EQ(json_of("entry_set_considered", R"({"id": "t", "considered": true})")["considered"], true);
  // `t` is open but a plain thought, so it fails on its kind and not on its state.
  EXPECT_EQ(refusal("entry_set_in_progress", R"({"id": "t", "in_progress": true})"),
            "invalid: invalid input: only an action or question that is still open can be in progress");
  EXPECT_EQ(refusal("entry_set_state", R"({"id": "t", "entry_state": "superseded"})"),
            "invalid: invalid input: a thought cannot be superseded");
}

// Of the three open thoughts just the question is listed as marked, and it comes with the title of
// its context.
TEST_F(ThoughtCommands, TheListsAnswerJsonArrays) {
  Json marked = json_of("entry_list_marked", R"({"limit": null})");
  ASSERT_EQ(marked.size(), 1u);
  EXPECT_EQ(marked[0]["entry"]["id"], "q");
  EXPECT_EQ(marked[0]["context_title"], "Plan");
  EXPECT_TRUE(marked[0]["context_finished"].is_null());
  // The list by kind runs across contexts, so it finds `t` and `elsewhere`. A limit of -1 does not
  // cut it short, while 0 gives an empty list.
  EXPECT_EQ(json_of("entry_list_by_kind", R"({"kind": "thought", "entry_state": {"open": null}, "limit": -1})").size(),
            2u);
  EXPECT_EQ(json_of("entry_list_by_kind", R"({"limit": 0})"), Json::array());
  EXPECT_EQ(json_of("entry_list", R"({"context_id": "c1"})").size(), 2u);
  // An unknown context is answered with an empty list, not with an error.
  EXPECT_EQ(json_of("entry_list", R"({"context_id": "nowhere"})"), Json::array());
}

// A link's id is computed from its two ends and its relation, so the test knows it beforehand. For
// the same reason adding a removed link finds the old row again instead of making a second one.
TEST_F(ThoughtCommands, ALinkAddedRemovedAndAddedAgainIsOneRow) {
  const std::string id = link_id(EntityType::Entry, "t", Relation::Related, EntityType::Entry, "q");
  Json first = json_of("link_add", R"({"input": {"from_type": "entry", "from_id": "t", "to_type": "entry",
                                                 "to_id": "q", "relation": "related", "note": "first"}})");
  EXPECT_EQ(first["id"], id);
  EXPECT_EQ(first["note"], "first");
  EXPECT_EQ(first["origin"], Json::parse(R"({"kind": "user", "identity": ""})"));

  // Adding the live link again answers it as stored and writes nothing.
  const int64_t logged = number("SELECT count(*) FROM change_log");
  // The second call carries another note, and the answer still has the first one: a live link is
  // not edited by adding it again. The log and the batch count both stay put.
  const int announced = batches_;
  EXPECT_EQ(json_of("link_add", R"({"input": {"from_type": "entry", "from_id": "t", "to_type": "entry",
                                              "to_id": "q", "relation": "related", "note": "other"}})"),
            first);
  EXPECT_EQ(number("SELECT count(*) FROM change_log"), logged);
  EXPECT_EQ(batches_, announced);

  // The clock moves before each write, so the times tell the writes apart: created at `kNow`,
  // removed 5 later, added again 10 later.
  vault_.shared->clock_override = kNow + 5;
  EXPECT_EQ(ok("link_remove", (R"({"id": ")" + id + R"("})").c_str()), "null");
  // Removing is strict here: a link that is already gone is not found.
  EXPECT_EQ(refusal("link_remove", (R"({"id": ")" + id + R"("})").c_str()), "not_found: not found: link " + id);
  vault_.shared->clock_override = kNow + 10;
  Json again = json_of("link_add", R"({"input": {"from_type": "entry", "from_id": "t", "to_type": "entry",
                                                 "to_id": "q", "relation": "related"}})");
  // The row keeps its first creation time but not its first note, as the new call sent none.
  EXPECT_EQ(again["created_at"], kNow);
  EXPECT_EQ(again["note"], "");
  // One row at rev 3, since the add, the removal and the second add each raised it by one; no
  // deletion time is left on it.
  EXPECT_EQ(only("SELECT count(*) || ' ' || max(rev) || ' ' || ifnull(max(deleted_at), 'live') || ' ' || "
                 "max(updated_at) FROM links"),
            "1 3 live " + std::to_string(kNow + 10));
  // The log holds one row per write with the rev it led to, so the ignored add in between doesn't
  // show.
  EXPECT_EQ(only("SELECT group_concat(op || ' ' || rev, ', ') FROM change_log WHERE entity_type = 'link'"),
            "put 1, delete 2, put 3");
}

// The first link could be found twice, once through the context itself and once through the
// thought `t` inside it, but it must be listed once. The second link is made 1 later, which sets
// the order of the list.
TEST_F(ThoughtCommands, AContextsLinksListALinkToItsOwnThoughtOnce) {
  ok("link_add", R"({"input": {"from_type": "context", "from_id": "c1", "to_type": "entry", "to_id": "t",
                               "relation": "related"}})");
  vault_.shared->clock_override = kNow + 1;
  ok("link_add", R"({"input": {"from_type": "entry", "from_id": "q", "to_type": "entry", "to_id": "t",
                               "relation": "cites"}})");
  Json listed = json_of("link_list_for_context", R"({"context_id": "c1"})");
  ASSERT_EQ(listed.size(), 2u);
  // Each end carries a label to show: a context's title, or a thought's text. A context has
  // neither a kind nor a context of its own, so both are null.
  EXPECT_EQ(listed[0]["from"], Json::parse(R"({"entity_type": "context", "id": "c1", "label": "Plan",
                                                "context_id": null, "kind": null})"));
  EXPECT_EQ(listed[0]["to"]["label"], "alpha beta");
  EXPECT_EQ(listed[1]["link"]["relation"], "cites");
  // A link needs both ends to exist, so an unknown target is refused.
  EXPECT_EQ(refusal("link_add", R"({"input": {"from_type": "entry", "from_id": "t", "to_type": "exploration",
                                              "to_id": "n1", "relation": "related"}})"),
            "not_found: not found: exploration n1");
}

TEST_F(ThoughtCommands, HighlightsAreAddedAndRemoved) {
  // Positions count from 0 and the end is left out: 6 to 10 of "alpha beta" is "beta".
  Json added = json_of("highlight_add", R"({"entry_id": "t", "start": 6, "end": 10, "color": "green"})");
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0]["quoted_text"], "beta");
  const std::string remove = R"({"ids": [")" + added[0]["id"].get<std::string>() + R"(", "unknown"]})";
  // Unlike with links, unknown and already removed highlights are passed over, so the same call
  // can be sent twice.
  EXPECT_EQ(ok("highlight_remove", remove.c_str()), "null");
  EXPECT_EQ(ok("highlight_remove", remove.c_str()), "null");
  // Removed rows are told by their `deleted_at`, so the count asks for those without one.
  EXPECT_EQ(number("SELECT count(*) FROM highlights WHERE deleted_at IS NULL"), 0);
  EXPECT_EQ(refusal("highlight_add", R"({"entry_id": "t", "start": 0, "end": 3, "color": "red"})"),
            "invalid: invalid input: a highlight is one of yellow, green, blue, pink, violet");
}

TEST_F(ThoughtCommands, MovingRestoringAndDeleting) {
  // A move makes a copy with a new id in the target context, and the original stays behind marked
  // as moved.
  Json copy = json_of("entry_move", R"({"id": "q", "to_context_id": "c2"})");
  EXPECT_EQ(copy["context_id"], "c2");
  EXPECT_NE(copy["id"], "q");
  // Moving a thought to the context it is already in changes nothing, so the rev is still 2.
  EXPECT_EQ(json_of("entry_move", R"({"id": "elsewhere", "to_context_id": "c2"})")["rev"], 2);
  EXPECT_EQ(refusal("entry_move", R"({"id": "q", "to_context_id": "c2"})"),
            "invalid: invalid input: this thought was moved to another context; restore it here first");
  // The original goes from rev 2 to 3 by the move and to 4 by the restore, which also clears the
  // mark that blocked the second move.
  Json restored = json_of("entry_restore_moved", R"({"id": "q"})");
  EXPECT_TRUE(restored["moved_to"].is_null());
  EXPECT_EQ(restored["rev"], 4);
  EXPECT_EQ(ok("entry_delete", R"({"id": "t"})"), "null");
  // A deleted thought counts as not found for the next delete.
  EXPECT_EQ(refusal("entry_delete", R"({"id": "t"})"), "not_found: not found: entry t");
}

}  // namespace
}  // namespace mor::app
