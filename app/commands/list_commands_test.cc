/*
 * Runs four reading commands through the command table against a fixture vault and compares their
 * answers with exact ids, JSON text or refusals. Tests that need rows insert them as SQL on the
 * vault's writer connection, then call the commands by name with JSON arguments. The timestamps in
 * the rows are small chosen numbers, so the expected order and values can be worked out by hand.
 * The last two tests cover refusals: arguments of the wrong shape, and a call made before any
 * vault is registered.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "app/commands/command_table_test.h"
#include "core/testing/fixture_db.h"
#include "core/testing/temp_dir.h"

namespace mor::app {
namespace {

using testing::must_exec;

// The reads the main page loads at start-up, run through the table on this thread.
class ListCommands : public CommandTableTest {
 protected:
  // The ids of a list answer, in order.
  std::vector<std::string> ids(const std::string& name, const char* args) {
    // The answer's order is kept, so comparing with an Ids list checks the sorting as well as
    // which rows were picked.
    std::vector<std::string> out;
    for (const auto& item : Json::parse(ok(name, args))) out.push_back(item.at("id").get<std::string>());
    return out;
  }
};

using Ids = std::vector<std::string>;

// The archived and the deleted context carry the highest last_active_at, 99, so either would come
// first if it slipped through. The rest sort as c (40), done (30), then tie and p (both 20).
TEST_F(ListCommands, ContextListAnswersSummariesMostRecentlyActiveFirst) {
  must_exec(vault_.shared->writer, R"(
    INSERT INTO folders(id, name, created_at, updated_at) VALUES ('f', 'Work', 1, 1);
    INSERT INTO contexts(id, parent_id, title, description, finished, next_action, current_state, last_active_at,
                         created_at, updated_at, folder_id, archived_at) VALUES
      ('p', NULL, 'Parent', '', NULL, '', '', 20, 1, 1, NULL, NULL),
      ('c', 'p', 'Child', 'about', NULL, 'call', 'going', 40, 2, 3, 'f', NULL),
      ('done', NULL, 'Done', '', 'completed', '', '', 30, 1, 1, NULL, NULL),
      ('tie', NULL, 'Tie', '', 'abandoned', '', '', 20, 1, 1, NULL, NULL),
      ('shelved', NULL, 'Shelved', '', NULL, '', '', 99, 1, 1, NULL, 5),
      ('binned', NULL, 'Binned', '', NULL, '', '', 99, 1, 1, NULL, NULL);
    UPDATE contexts SET deleted_at = 6 WHERE id = 'binned';
    INSERT INTO entries(id, context_id, kind, body, state, created_at, updated_at) VALUES
      ('q', 'c', 'question', 'why?', 'open', 5, 5), ('a', 'c', 'action', 'do it', 'open', 6, 6),
      ('n', 'c', 'thought', 'latest words', 'open', 7, 7);
    INSERT INTO checkpoints(id, context_id, kind, note, snapshot, snapshot_version, created_at, updated_at)
      VALUES ('k', 'c', 'manual', 'paused', '{}', 1, 4, 4);
  )");
  // Later rows win ties: 'tie' was inserted after 'p'.
  EXPECT_EQ(ids("context_list", R"({"filter": {}})"), (Ids{"c", "done", "tie", "p"}));
  // A null `finished` filters nothing, just like an absent one, and an unknown key is ignored.
  EXPECT_EQ(ids("context_list", R"({"filter": {"finished": null, "other": 1}})"), (Ids{"c", "done", "tie", "p"}));
  // True matches whatever way a context was finished: 'completed' and 'abandoned' both count.
  EXPECT_EQ(ids("context_list", R"({"filter": {"finished": true}})"), (Ids{"done", "tie"}));
  // False picks the contexts whose `finished` is NULL.
  EXPECT_EQ(ids("context_list", R"({"filter": {"finished": false}})"), (Ids{"c", "p"}));

  // Comparing whole text also pins the key order. The counts come from one open question and one
  // open action, last_note is the body of entry n, the newest at 7, and parent_title is read from
  // p.
  EXPECT_EQ(ok("context_summaries", R"({"ids": ["c"]})"),
            R"([{"id":"c","parent_id":"p","parent_title":"Parent","title":"Child","finished":null,)"
            R"("next_action":"call","current_state":"going","last_active_at":40,"created_at":2,)"
            R"("open_questions":1,"open_actions":1,"child_count":0,"last_checkpoint_note":"paused",)"
            R"("last_checkpoint_at":4,"last_note":"latest words","folder_id":"f","archived_at":null,)"
            R"("description":"about"}])");
  // A context with no parent, folder, entries or checkpoint: what would come from those rows is
  // null and the counts are 0, while its own empty texts stay "" and do not turn into null.
  EXPECT_EQ(ok("context_summaries", R"({"ids": ["tie"]})"),
            R"([{"id":"tie","parent_id":null,"parent_title":null,"title":"Tie","finished":"abandoned",)"
            R"("next_action":"","current_state":"","last_active_at":20,"created_at":1,"open_questions":0,)"
            R"("open_actions":0,"child_count":0,"last_checkpoint_note":null,"last_checkpoint_at":null,)"
            R"("last_note":null,"folder_id":null,"archived_at":null,"description":""}])");
}

// Asking for a context by id does not get round the archive or the bin: both kinds are dropped
// silently, without an error.
TEST_F(ListCommands, ContextSummariesAnswerOnlyLiveContextsOutsideTheArchive) {
  must_exec(vault_.shared->writer, R"(
    INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, archived_at) VALUES
      ('a', 'A', 10, 1, 1, NULL), ('b', 'B', 20, 1, 1, NULL), ('shelved', 'S', 30, 1, 1, 5),
      ('binned', 'X', 40, 1, 1, NULL);
    UPDATE contexts SET deleted_at = 6 WHERE id = 'binned';
  )");
  // An empty id list means no contexts, not all of them.
  EXPECT_EQ(ok("context_summaries", R"({"ids": []})"), "[]");
  EXPECT_EQ(ok("context_summaries", R"({"ids": ["shelved", "binned"]})"), "[]");
  // The answer follows last activity, not the order asked for: b (20) precedes a (10). The
  // repeated a appears once and the unknown id is skipped.
  EXPECT_EQ(ids("context_summaries", R"({"ids": ["a", "shelved", "missing", "b", "a", "binned"]})"), (Ids{"b", "a"}));
}

// Folders come back by name, as Home, Reports, work, so a child such as w2 may precede its parent
// w. The archived Attic is left out, and the unused argument does no harm.
TEST_F(ListCommands, FolderListAnswersLiveUnarchivedFolders) {
  must_exec(vault_.shared->writer, R"(
    INSERT INTO folders(id, parent_id, name, created_at, updated_at, origin_kind, origin_identity) VALUES
      ('w', NULL, 'work', 1, 2, 'user', ''), ('h', NULL, 'Home', 3, 4, 'assistant', 'Quillmate'),
      ('w2', 'w', 'Reports', 5, 6, 'user', ''), ('old', NULL, 'Attic', 7, 8, 'user', '');
    UPDATE folders SET archived_at = 9 WHERE id = 'old';
  )");
  EXPECT_EQ(ok("folder_list", R"({"unused": true})"),
            R"([{"id":"h","parent_id":null,"name":"Home","created_at":3,"updated_at":4,"archived_at":null,)"
            R"("origin":{"kind":"assistant","identity":"Quillmate"}},)"
            R"({"id":"w2","parent_id":"w","name":"Reports","created_at":5,"updated_at":6,"archived_at":null,)"
            R"("origin":{"kind":"user","identity":""}},)"
            R"({"id":"w","parent_id":null,"name":"work","created_at":1,"updated_at":2,"archived_at":null,)"
            R"("origin":{"kind":"user","identity":""}}])");
}

// A adds one, and B with its open child B1 adds one between them, although B itself is done. C and
// its child C1 are both done and add nothing, which gives 2.
TEST_F(ListCommands, InboxCountAnswersAnInteger) {
  EXPECT_EQ(ok("capture_inbox_count", "{}"), "0");
  must_exec(vault_.shared->writer, R"(
    INSERT INTO captures(id, raw_text, created_at, updated_at, done_at) VALUES
      ('A', 'open', 1, 1, NULL), ('B', 'done', 1, 1, 7), ('C', 'done too', 1, 1, 7);
    INSERT INTO captures(id, raw_text, created_at, updated_at, done_at, parent_id) VALUES
      ('B1', 'open under B', 1, 1, NULL, 'B'), ('C1', 'done under C', 1, 1, 7, 'C');
  )");
  EXPECT_EQ(ok("capture_inbox_count", "{}"), "2");
}

// These refusals are plain text naming the argument, the command and what was expected.
TEST_F(ListCommands, ArgumentsOfTheWrongShapeAreRefusedBeforeAnyWork) {
  struct Case {
    std::string name;
    const char* args;
    std::string text;
  };
  // A missing key and a null one are told apart: the first is reported as missing, the second as
  // having the wrong type. Checks reach inside the value too, to the field `finished` and to each
  // element of `ids`.
  const Case cases[] = {
      {"context_list", "{}", "invalid args `filter` for command `context_list`: command context_list missing "
                             "required key filter"},
      {"context_list", R"({"filter": null})",
       "invalid args `filter` for command `context_list`: invalid type, expected an object"},
      {"context_list", R"({"filter": [true]})",
       "invalid args `filter` for command `context_list`: invalid type, expected an object"},
      {"context_list", R"({"filter": {"finished": "yes"}})",
       "invalid args `filter` for command `context_list`: invalid type for field `finished`, expected a boolean"},
      {"context_summaries", "{}", "invalid args `ids` for command `context_summaries`: command context_summaries "
                                  "missing required key ids"},
      {"context_summaries", R"({"ids": "a"})",
       "invalid args `ids` for command `context_summaries`: invalid type, expected a sequence"},
      {"context_summaries", R"({"ids": ["a", 1]})",
       "invalid args `ids` for command `context_summaries`: invalid type, expected a string"},
  };
  for (const auto& c : cases) {
    auto reply = call(c.name, c.args);
    EXPECT_FALSE(reply.ok) << c.args;
    EXPECT_EQ(dump(reply), c.text);
  }
}

TEST_F(ListCommands, EachWaitsForTheVault) {
  // Nothing has been registered here, so app_state() returns null.
  auto bare = std::make_shared<ManagedStates>();
  for (const char* name : {"context_list", "context_summaries", "folder_list", "capture_inbox_count"}) {
    const CommandBody* body = table_.find(name);
    ASSERT_NE(body, nullptr) << name;
    // One argument object holds the keys of all four commands, so none can be refused for its
    // arguments and the missing state is the only reason left.
    auto reply = run_command(*body, CommandCall{name, Json::parse(R"({"filter": {}, "ids": []})"), "main", bare});
    EXPECT_FALSE(reply.ok) << name;
    EXPECT_EQ(dump(reply), fmt::format("`state` of command `{}` is not ready yet; try again", name));
  }
}

}  // namespace
}  // namespace mor::app
