/*
 * Runs the commands that create folders, contexts and captures through the command table and
 * compares whole replies as text, for refusals as well as successes. The fixture fixes the vault's
 * clock and seeds one context, so timestamps and row counts in the expectations are exact. Ids are
 * not known beforehand, so each success test reads the new id back from the database and splices
 * it into the expected JSON.
 */
#include <gtest/gtest.h>

#include "app/commands/command_table_test.h"
#include "core/testing/fixture_db.h"
#include "core/testing/temp_dir.h"

namespace mor::app {
namespace {

using testing::must_exec;

// Runs the creating commands through the table, on this thread, as the user.
class CreateCommands : public CommandTableTest {
 protected:
  void SetUp() override {
    CommandTableTest::SetUp();
    // Fixes the time the commands see, which is why created_at, updated_at and triaged_at come out
    // as 50000 below, apart from the seeded row's 1.
    vault_.shared->clock_override = 50'000;
    // c1 is the parent context and the capture's context in later tests. It is inserted by plain
    // SQL and leaves no change_log row, which the refusal test relies on when it expects a count
    // of 0.
    must_exec(vault_.shared->writer,
              "INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('c1', 'Plan', 1, 1, 1)");
  }

  std::string only(std::string_view sql) { return testing::query_text(vault_.shared->writer, sql); }

};

TEST_F(CreateCommands, InputRecordsAreRefusedBeforeAnyWork) {
  struct Case {
    std::string name;
    const char* args;
    std::string text;
  };
  // Two kinds of absence read differently: without input the argument itself is missing a
  // "required key", while a gap inside the record is a "missing field". Null does not pass for a
  // required title. Enumeration words are case-sensitive, so "Fact" is refused, and 1.5 is refused
  // instead of being rounded.
  const Case cases[] = {
      {"context_create", R"({"input": {"description": "d"}})",
       "invalid args `input` for command `context_create`: missing field `title`"},
      {"context_create", R"({})", "invalid args `input` for command `context_create`: command context_create missing "
                                  "required key input"},
      {"context_create", R"({"input": {"title": null}})",
       "invalid args `input` for command `context_create`: invalid type for field `title`, expected a string"},
      {"context_create", R"({"input": {"title": "x", "folder_id": 7}})",
       "invalid args `input` for command `context_create`: invalid type for field `folder_id`, expected a string"},
      {"context_create", R"({"input": "Plan"})",
       "invalid args `input` for command `context_create`: invalid type, expected an object"},
      {"folder_create", R"({"input": {"parent_id": "f"}})",
       "invalid args `input` for command `folder_create`: missing field `name`"},
      {"capture_create", R"({"input": {"kind": "fact"}})",
       "invalid args `input` for command `capture_create`: missing field `text`"},
      {"capture_create", R"({"input": {"text": "x", "kind": "Fact"}})",
       "invalid args `input` for command `capture_create`: invalid type for field `kind`, expected one of thought, "
       "observation, question, decision, insight, action, fact"},
      {"capture_create", R"({"input": {"text": "x", "input_mode": "audio"}})",
       "invalid args `input` for command `capture_create`: invalid type for field `input_mode`, expected one of "
       "text, voice"},
      {"capture_create", R"({"input": {"text": "x", "audio_ms": 1.5}})",
       "invalid args `input` for command `capture_create`: invalid type for field `audio_ms`, expected a signed "
       "64-bit integer"},
  };
  for (const auto& c : cases) {
    auto reply = call(c.name, c.args);
    EXPECT_FALSE(reply.ok) << c.args;
    // These refusals are bare sentences, unlike the later ones, which are objects with a code and
    // a message.
    EXPECT_EQ(dump(reply), c.text);
  }
  // Sums the rows of three tables, then appends the log count: 0 folders + 0 captures + 1 seeded
  // context gives "1", and no logged change gives "0". A refused call that had written something
  // would raise one of the two.
  EXPECT_EQ(only("SELECT ((SELECT count(*) FROM folders) + (SELECT count(*) FROM captures) + "
                 "(SELECT count(*) FROM contexts)) || ' ' || (SELECT count(*) FROM change_log)"),
            "1 0");
}

TEST_F(CreateCommands, FolderCreateAnswersTheFolder) {
  // One call covers three leniencies: the name is trimmed to "Work", a null parent_id counts as no
  // parent, and the unknown key extra is ignored.
  auto made = call("folder_create", R"({"input": {"name": "  Work ", "parent_id": null, "extra": [1]}})");
  ASSERT_TRUE(made.ok) << dump(made);
  std::string id = only("SELECT id FROM folders");
  EXPECT_EQ(dump(made), R"({"id":")" + id +
                            R"(","parent_id":null,"name":"Work","created_at":50000,"updated_at":50000,)"
                            R"("archived_at":null,"origin":{"kind":"user","identity":""}})");
  // Folder names clash without regard to case, so WORK meets the Work made above. The message
  // quotes the name as this call gave it.
  auto clash = call("folder_create", R"({"input": {"name": "WORK"}})");
  EXPECT_FALSE(clash.ok);
  EXPECT_EQ(dump(clash),
            R"({"code":"invalid","message":"invalid input: there is already a folder called “WORK” here"})");
}

TEST_F(CreateCommands, ContextCreateAnswersTheContext) {
  // The null description comes back as an empty string, while an unset folder_id stays null.
  auto made = call("context_create", R"({"input": {"title": " Trip ", "parent_id": "c1", "description": null}})");
  ASSERT_TRUE(made.ok) << dump(made);
  // The seeded c1 is in the same table, so the query picks the new row by its trimmed title.
  std::string id = only("SELECT id FROM contexts WHERE title = 'Trip'");
  EXPECT_EQ(dump(made), R"({"id":")" + id +
                            R"(","parent_id":"c1","title":"Trip","description":"","finished":null,)"
                            R"("current_state":"","next_action":"","scratchpad":"","outcome":"",)"
                            R"("last_active_at":50000,"created_at":50000,"updated_at":50000,"rev":1,)"
                            R"("folder_id":null,"archived_at":null,"origin":{"kind":"user","identity":""}})");
  // A well-formed id that matches no folder passes the record check and fails later, as not_found
  // with the id in its message.
  auto missing = call("context_create", R"({"input": {"title": "x", "folder_id": "f-none"}})");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(dump(missing), R"({"code":"not_found","message":"not found: folder f-none"})");
}

TEST_F(CreateCommands, CaptureCreateAnswersTheCapture) {
  // A capture given both a kind and a context comes back already filed: triaged_at equals the
  // clock and rev is 2, where a new context has rev 1. The null audio_sha256 counts as absent.
  auto made = call("capture_create", R"({"input": {"text": "call Anna", "kind": "action", "context_id": "c1",
                                                   "source": "hotkey", "audio_sha256": null}})");
  ASSERT_TRUE(made.ok) << dump(made);
  std::string id = only("SELECT id FROM captures");
  EXPECT_EQ(dump(made), R"({"id":")" + id +
                            R"(","raw_text":"call Anna","source":"hotkey","input_mode":"text","audio_sha256":null,)"
                            R"("audio_mime":null,"audio_ms":null,"transcript_engine":null,"during_context_id":null,)"
                            R"("triage_state":"filed","triaged_at":50000,"created_at":50000,"updated_at":50000,)"
                            R"("rev":2,"priority":false,"done_at":null,"in_progress":false,"parent_id":null,)"
                            R"("position":-1.0,"edited_text":null,"use_original":false,"text":"call Anna",)"
                            R"("origin":{"kind":"user","identity":""}})");
  // Filing also wrote an entry that carries the capture's kind and text.
  EXPECT_EQ(only("SELECT kind || ' ' || body FROM entries"), "action call Anna");
  // The text field is present, so the record check lets it through; blank text is refused
  // afterwards, as an invalid input object.
  auto empty = call("capture_create", R"({"input": {"text": "  "}})");
  EXPECT_FALSE(empty.ok);
  EXPECT_EQ(dump(empty), R"({"code":"invalid","message":"invalid input: nothing to capture"})");
}

TEST_F(CreateCommands, TheCommandsAreRegisteredAndTheAiOnesAreNot) {
  for (const char* name : {"folder_create", "context_create", "capture_create", "mcp_client_add",
                           "mcp_client_allow_proposals"})
    EXPECT_NE(table_.find(name), nullptr) << name;
  // A null from find is what makes the dispatcher report a name as unknown, so this command cannot
  // be reached through this table.
  for (const char* name : {"ai_set_enabled"})
    EXPECT_EQ(table_.find(name), nullptr) << name;
}

}  // namespace
}  // namespace mor::app
