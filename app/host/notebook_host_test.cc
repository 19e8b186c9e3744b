// The notebook commands as the pages meet them: a real moraine-host on a
// fixture vault, one flow per group of commands.
#include <gtest/gtest.h>

#include "app/host/host_process.h"
#include "app/host/host_replies.h"
#include "core/testing/fixture_db.h"
#include "core/testing/temp_dir.h"
#include "core/vault/vault.h"

namespace mor::app {
namespace {

namespace fs = std::filesystem;

// Compared against the whole error object, so an extra or missing field fails as well as a wrong
// message.
Json error_of(std::string_view code, std::string_view message) {
  return {{"code", code}, {"message", message}};
}

// Each test gets its own data folder, filled with two contexts and three entries, and its own host
// process. The helpers unwrap replies, so tests compare plain values or errors.
class NotebooksThroughTheHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // The vault is filled directly and closed again before the host starts, so the two processes
    // do not have it open together.
    auto v = open_vault(data_ / "vault", "dev");
    ASSERT_TRUE(v) << v.error().display();
    // Entry t1 starts with a list dash, has bold markers and, through char(10), a second line. All
    // three matter to the title a notebook takes from it. t1 and t2 belong to c1, t3 to c2.
    testing::must_exec(v->shared->writer, R"(
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES
        ('c1', 'Garden plans', 1, 1, 1), ('c2', 'Orchard', 1, 1, 1);
      INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) VALUES
        ('t1', 'c1', 'thought', '- Plant the **north** bed' || char(10) || 'before May', 10, 10),
        ('t2', 'c1', 'question', 'Which seeds to order?', 20, 20),
        ('t3', 'c2', 'fact', 'Three pear trees', 30, 30);
    )");
    close_vault(*v->shared);
    host_ = std::make_unique<testing::HostSession>(std::vector<std::string>{"--data-dir", data_.string()},
                                                   std::vector<std::string>{"HOME=" + (dir_ / "home").string()});
    ASSERT_TRUE(host_->started());
  }
  void TearDown() override { EXPECT_EQ(host_->finish(), 0) << host_->errors(); }

  Json ok(const std::string& cmd, const Json& args) { return testing::value_of(host_->call(cmd, args), cmd, *host_); }
  Json refused(const std::string& cmd, const Json& args) { return testing::refusal_of(host_->call(cmd, args), cmd); }
  // The entity, op, id and parent of every changed event since the last look.
  std::vector<std::string> changes() { return testing::changed_events(*host_, true); }

  testing::TempDir dir_;
  // Must stay below dir_, from which it is initialised.
  fs::path data_ = dir_ / "data";
  std::unique_ptr<testing::HostSession> host_;
};

TEST_F(NotebooksThroughTheHost, ANotebookIsMadeRenamedFiledLinkedAndDeleted) {
  const Json made = ok("exploration_create", {{"thought_id", "t1"}});
  ASSERT_TRUE(made.is_string());
  const std::string id = made;
  const Json detail = ok("exploration_get", {{"id", id}});
  ASSERT_EQ(detail["notes"].size(), 1u);
  const std::string first = detail["notes"][0]["id"];
  std::vector<std::string> made_changes = changes();
  // Starting from a thought makes three things: the notebook, its first note and the link to the
  // thought. The notebook has no parent, which is written as "-"; the other two name the notebook.
  ASSERT_EQ(made_changes.size(), 3u);
  EXPECT_EQ(made_changes[0], "exploration created " + id + " in -");
  EXPECT_EQ(made_changes[1], "exploration_note created " + first + " in " + id);
  EXPECT_TRUE(made_changes[2].starts_with("exploration_link created ")) << made_changes[2];
  EXPECT_TRUE(made_changes[2].ends_with(" in " + id)) << made_changes[2];
  // The title comes from the first line of t1, with the dash and the asterisks stripped: "- Plant
  // the **north** bed" becomes "Plant the north bed", and "before May" is left out.
  EXPECT_EQ(detail["title"], "Plant the north bed");
  EXPECT_EQ(detail["thoughts"][0]["id"], "t1");

  EXPECT_EQ(refused("exploration_create", {{"thought_id", "t-none"}}), error_of("not_found", "not found: entry t-none"));

  const Json renamed = ok("exploration_rename", {{"id", id}, {"title", " Field notes \n\n day one "}, {"expected_rev", 1}});
  // Runs of white space, line breaks included, shrink to one space and the ends are trimmed. The
  // rename was based on rev 1 and moves the notebook to rev 2.
  EXPECT_EQ(renamed["title"], "Field notes day one");
  EXPECT_EQ(renamed["rev"], 2);
  EXPECT_EQ(renamed["thoughts"].size(), 1u);
  // Repeating rev 1 is now stale. The refusal reports both numbers and the title stays as it was.
  EXPECT_EQ(refused("exploration_rename", {{"id", id}, {"title", "Other"}, {"expected_rev", 1}}),
            error_of("conflict", "conflict: notebook changed (have rev 1, stored rev 2)"));

  EXPECT_EQ(ok("exploration_set_knowledge", {{"id", id}, {"in_knowledge", false}}), nullptr);
  EXPECT_EQ(ok("exploration_link", {{"id", id}, {"thought_id", "t2"}}), nullptr);
  // Drops the events of the two calls above, so that the check after the unlink counts its own
  // event alone.
  changes();
  // In the fixture "seeds" occurs just in the body of t2, in lower case. The match therefore
  // ignores case and reaches the notebook through its linked thought. The thought_id argument
  // decides the "linked" field.
  const Json listed = ok("exploration_list", {{"query", "SEEDS"}, {"thought_id", "t2"}});
  ASSERT_EQ(listed.size(), 1u) << listed.dump();
  EXPECT_EQ(listed[0]["id"], id);
  // Counts t1, from which the notebook was made, and t2, linked afterwards.
  EXPECT_EQ(listed[0]["thoughts"], 2);
  EXPECT_EQ(listed[0]["linked"], true);
  EXPECT_EQ(listed[0]["in_knowledge"], false);

  EXPECT_EQ(ok("exploration_unlink", {{"id", id}, {"thought_id", "t2"}}), nullptr);
  std::vector<std::string> unlinked = changes();
  ASSERT_EQ(unlinked.size(), 1u);
  EXPECT_TRUE(unlinked[0].starts_with("exploration_link deleted ")) << unlinked[0];
  EXPECT_TRUE(unlinked[0].ends_with(" in " + id)) << unlinked[0];
  // Unlinking is not repeatable: the second call is an error, so a caller cannot treat it as
  // already done.
  EXPECT_EQ(refused("exploration_unlink", {{"id", id}, {"thought_id", "t2"}}),
            error_of("not_found", "not found: that thought is not linked to this notebook"));

  EXPECT_EQ(ok("exploration_delete", {{"id", id}}), nullptr);
  // A deleted notebook can still be read by id and says so, while the list leaves it out.
  EXPECT_EQ(ok("exploration_get", {{"id", id}})["deleted"], true);
  EXPECT_EQ(ok("exploration_list", Json::object()), Json::array());
  // Changes to a deleted notebook are refused as "invalid" with a way back, whereas an id that was
  // never used gives "not_found".
  const Json gone = error_of("invalid", "invalid input: this notebook was deleted: restore it from Recently deleted");
  EXPECT_EQ(refused("exploration_rename", {{"id", id}, {"title", "Again"}}), gone);
  EXPECT_EQ(refused("exploration_delete", {{"id", id}}), gone);
  EXPECT_EQ(refused("exploration_link", {{"id", id}, {"thought_id", "t2"}}), gone);
  EXPECT_EQ(refused("exploration_get", {{"id", "nb-none"}}), error_of("not_found", "not found: notebook nb-none"));
  EXPECT_EQ(refused("exploration_set_knowledge", {{"id", "nb-none"}, {"in_knowledge", true}}),
            error_of("not_found", "not found: notebook nb-none"));
}

TEST_F(NotebooksThroughTheHost, NotesAreAddedSavedMovedAndDeleted) {
  const std::string id = ok("exploration_create", Json::object());
  const std::string first = ok("exploration_get", {{"id", id}})["notes"][0]["id"];
  changes();

  const Json second = ok("exploration_note_add", {{"exploration_id", id}, {"parent_id", nullptr}, {"title", "  Second  "}});
  EXPECT_EQ(second["title"], "Second");
  // The notebook starts with one note at position 0, so a new top-level note is appended at 1. Its
  // title is trimmed.
  EXPECT_EQ(second["position"], 1);
  EXPECT_EQ(second["parent_id"], nullptr);
  const std::string s = second["id"];
  // Placed beneath the first note, to be used below for the move into its own subtree and for what
  // happens when its parent is deleted.
  const Json child = ok("exploration_note_add", {{"exploration_id", id}, {"parent_id", first}, {"title", "Child"}});
  const std::string c = child["id"];
  EXPECT_EQ(changes(), (std::vector<std::string>{"exploration_note created " + s + " in " + id,
                                                 "exploration_note created " + c + " in " + id}));

  const Json saved =
      ok("exploration_note_save", {{"id", s}, {"patch", {{"body", "Dig first"}, {"expected_rev", 1}}}, {"settle", false}});
  // A patch changes just the fields it names: the body is new, the title stays, and rev goes from
  // 1 to 2.
  EXPECT_EQ(saved["rev"], 2);
  EXPECT_EQ(saved["title"], "Second");
  EXPECT_EQ(saved["body"], "Dig first");
  EXPECT_EQ(changes(), (std::vector<std::string>{"exploration_note updated " + s + " in " + id}));
  // The save above used up rev 1, so writing from it again would overwrite newer text.
  EXPECT_EQ(refused("exploration_note_save",
                    {{"id", s}, {"patch", {{"body", "Stale"}, {"expected_rev", 1}}}, {"settle", true}}),
            error_of("conflict", "conflict: note changed (have rev 1, stored rev 2)"));

  // A patch naming a key twice is refused before anything is read or written.
  const Json twice = host_->call_line(R"({"id": 900, "cmd": "exploration_note_save", "args": {"id": ")" + s +
                                          R"(", "patch": {"body": "one", "body": "two"}, "settle": false}})",
                                      900);
  // Argument errors are a bare string, unlike the code and message object of an error from the
  // command itself.
  EXPECT_EQ(twice["error"],
            "invalid args `patch` for command `exploration_note_save`: an object names a key twice");
  // Still the text of the earlier save: neither of the two values given for "body" was taken.
  EXPECT_EQ(ok("exploration_note_get", {{"id", s}})["body"], "Dig first");
  // Written as raw text because a Json object cannot hold the same key twice.
  EXPECT_EQ(host_->call_line(R"({"id": 901, "cmd": "exploration_note_get", "args": {"id": "a", "id": "b"}})", 901)
                ["error"],
            "invalid args `id` for command `exploration_note_get`: the arguments name a key twice");

  // A negative index is clamped to the front: -3 puts the second note at 0, ahead of the first.
  // The reply holds all three notes of the notebook, not just the moved one.
  const Json moved = ok("exploration_note_move", {{"id", s}, {"parent_id", nullptr}, {"index", -3}});
  ASSERT_EQ(moved.size(), 3u);
  EXPECT_EQ(moved[0]["id"], s);
  EXPECT_EQ(moved[0]["position"], 0);
  // The child lies beneath the first note, so this move would form a loop cut off from the top
  // level.
  EXPECT_EQ(refused("exploration_note_move", {{"id", first}, {"parent_id", c}, {"index", 0}}),
            error_of("invalid", "invalid input: a note cannot be moved inside itself"));
  // A fraction is refused, not rounded, and the argument error comes before any move.
  EXPECT_EQ(host_->call("exploration_note_move", {{"id", s}, {"index", 1.5}})["error"],
            "invalid args `index` for command `exploration_note_move`: invalid type, expected a signed 64-bit "
            "integer");
  changes();

  EXPECT_EQ(ok("exploration_note_delete", {{"id", first}}), nullptr);
  // More than one event may come from a deletion that also moves a child, so just the last one is
  // fixed.
  std::vector<std::string> deleted = changes();
  ASSERT_FALSE(deleted.empty());
  EXPECT_EQ(deleted.back(), "exploration_note deleted " + first + " in " + id);
  EXPECT_EQ(refused("exploration_note_get", {{"id", first}}), error_of("not_found", "not found: note " + first));
  // Deleting a note keeps its children. The child moves to the top level and takes its parent's
  // place: the second note is at 0, so the child is at 1.
  const Json lifted = ok("exploration_note_get", {{"id", c}});
  EXPECT_EQ(lifted["parent_id"], nullptr);
  EXPECT_EQ(lifted["position"], 1);
  EXPECT_EQ(refused("exploration_note_add", {{"exploration_id", "nb-none"}, {"title", "x"}}),
            error_of("not_found", "not found: notebook nb-none"));
}

TEST_F(NotebooksThroughTheHost, AContextListsTheNotebooksItFeeds) {
  // Context c1 holds t1 and t2, and c2 holds t3. The garden notebook draws on c1 alone; the
  // orchard one starts from t3 and is then linked to t2, so it draws on both and must show up
  // under c1 too.
  const std::string garden = ok("exploration_create", {{"thought_id", "t1"}});
  const std::string orchard = ok("exploration_create", {{"thought_id", "t3"}});
  EXPECT_EQ(ok("exploration_link", {{"id", orchard}, {"thought_id", "t2"}}), nullptr);
  Json listed = ok("context_notebooks", {{"context_id", "c1"}});
  ASSERT_EQ(listed.size(), 2u) << listed.dump();
  // Both may share a millisecond, which leaves their order to their ids.
  if (listed[0]["id"] != orchard) std::swap(listed[0], listed[1]);
  EXPECT_EQ(listed[0]["id"], orchard);
  // Names the other contexts a notebook draws on, leaving out the one asked about. That is why the
  // garden notebook has an empty list.
  EXPECT_EQ(listed[0]["also_from"], Json::array({"Orchard"}));
  EXPECT_EQ(listed[1]["id"], garden);
  EXPECT_EQ(listed[1]["also_from"], Json::array());
  EXPECT_EQ(listed[1]["notes"], 1);
  EXPECT_EQ(listed[1]["in_knowledge"], true);
  EXPECT_EQ(listed[0].size(), 6u);  // id, title, notes, updated_at, also_from, in_knowledge
  // An unknown context gives an empty list, not an error.
  EXPECT_EQ(ok("context_notebooks", {{"context_id", "c-none"}}), Json::array());
}

}  // namespace
}  // namespace mor::app
