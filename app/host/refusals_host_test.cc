// Refusals through a real moraine-host: texts holding control characters,
// ids that name nothing and a name of a megabyte are each answered in the
// program's own words, write nothing, and never carry SQLite's words.
#include <gtest/gtest.h>

#include "app/host/host_process.h"
#include "app/host/host_replies.h"
#include "core/testing/fixture_db.h"
#include "core/testing/temp_dir.h"
#include "core/vault/vault.h"

namespace mor::app {
namespace {

// The error object expected for refused input. The "invalid input: " prefix is added here, so a
// row gives only what follows it: invalid("not a position in a stream: nope") expects the message
// "invalid input: not a position in a stream: nope". The view is copied into a std::string because
// the literal cannot be joined to a string_view with +.
Json invalid(std::string_view message) {
  return {{"code", "invalid"}, {"message", "invalid input: " + std::string(message)}};
}
// The same shape for a missing thing. The text after "not found: " is usually a kind and the id
// that was sent, as in "context nope", but some rows pass a whole sentence that names no id.
Json not_found(std::string_view what) { return {{"code", "not_found"}, {"message", "not found: " + std::string(what)}}; }
// Built on invalid(), so the code is "invalid" too. The argument carries its own article, as in "a
// capture" or "an answer", because it begins the sentence.
Json control(std::string_view what) {
  return invalid(std::string(what) + " cannot contain control characters other than line breaks and tabs");
}

// Fills a vault directly first, then starts a host on the same data folder and asks it for the
// remaining ids. Direct SQL gives the rows fixed ids such as c1 and t1, which the table of
// refusals can write out literally.
class RefusalsThroughTheHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // This must be the vault the host will open: the host is given data_ alone, and its vault lies
    // in the "vault" folder beneath it.
    auto v = open_vault(data_ / "vault", "dev");
    ASSERT_TRUE(v) << v.error().display();
    // One row of each sort the refusals need as a valid partner: c1 as the context, t1 as a
    // thought, q1 as a question that can be answered, k1 as a typed capture and k-voice as a voice
    // capture with empty text, for capture_set_transcript. Changing an id or a kind here can make
    // a row fail for another reason than the one it tests.
    testing::must_exec(v->shared->writer, R"(
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('c1', 'Plan', 1, 1, 1);
      INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) VALUES
        ('t1', 'c1', 'thought', 'alpha', 2, 2), ('q1', 'c1', 'question', 'which store?', 3, 3);
      INSERT INTO captures(id, raw_text, created_at, updated_at, position) VALUES ('k1', 'call the shop', 4, 4, 1);
      INSERT INTO captures(id, raw_text, audio_sha256, input_mode, created_at, updated_at, position)
        VALUES ('k-voice', '', 'a3c1f0e2b4d6a8c0e2f4a6b8c0d2e4f6a8b0c2d4e6f8a0b2c4d6e8f0a2b4c6d8', 'voice', 5, 5, 2);
    )");
    // Closed before the host starts, so the seeding is over and its connection is released before
    // another process opens the same database.
    close_vault(*v->shared);
    // HOME points into the temporary folder as well, so whatever the host looks up under it does
    // not come from the home of the person running the tests.
    host_ = std::make_unique<testing::HostSession>(std::vector<std::string>{"--data-dir", data_.string()},
                                                   std::vector<std::string>{"HOME=" + (dir_ / "home").string()});
    ASSERT_TRUE(host_->started());
    // The ids from here on are made by the host itself, so these calls need it running. Each is
    // kept as a std::string. Converting a JSON null to one throws, so an answer without the id
    // fails in SetUp and does not leave an empty id for the rows to use.
    folder_ = ok("folder_create", {{"input", {{"name", "Home"}}}})["id"];
    notebook_ = ok("exploration_create", Json::object());
    // A new notebook already has a first note, so its id can be read from notes[0] without adding
    // one.
    note_ = ok("exploration_get", {{"id", notebook_}})["notes"][0]["id"];
    // Sent as a ready-made line, with bytes_b64 beside cmd at the top level. The returned sha256
    // names a file that really is stored, so the ref_attach_blob rows using it are refused for
    // their name or their context and not for the blob.
    blob_ = host_->call_line(R"({"id": 0, "cmd": "blob_put", "bytes_b64": "d29yZHM="})", 0)["ok"]["sha256"];
  }
  // The host must still finish with 0 after all the refusals; what it wrote as errors is printed
  // if it does not.
  void TearDown() override { EXPECT_EQ(host_->finish(), 0) << host_->errors(); }

  // For calls that are expected to succeed. The loop over the refusals uses host_->call directly,
  // because there an error is the wanted reply.
  Json ok(const std::string& cmd, const Json& args) { return testing::value_of(host_->call(cmd, args), cmd, *host_); }
  // The host's own counter of changes. Equal values before and after a call are the test's
  // evidence that the call wrote nothing.
  int64_t change_seq() { return ok("change_seq", Json::object()).get<int64_t>(); }

  // Declared first because data_ is initialised from it. Members are destroyed in reverse order,
  // so host_ goes before the folder it works in.
  testing::TempDir dir_;
  std::filesystem::path data_ = dir_ / "data";
  // A pointer, because the host may only be made once SetUp has seeded and closed the vault.
  std::unique_ptr<testing::HostSession> host_;
  std::string folder_, notebook_, note_, blob_;
};

// All rows run against one host and one vault. Since a refusal writes nothing, the seeded rows
// stay as they were and the order of the table does not matter; a row that did write could upset
// those after it.
TEST_F(RefusalsThroughTheHost, EachIsAnsweredInOurOwnWordsAndWritesNothing) {
  // The lengths are needed: built from the bare literal, a std::string stops at the first NUL, so
  // nul_only would be empty and nul_inside just "a". With them they hold one and three characters.
  // The bell has no NUL and needs no length.
  const std::string nul_only("\0", 1), nul_inside("a\0b", 3), bell = "ring \a now";
  const std::string long_id(1'000'000, 'z');
  // The first 100 characters and then an ellipsis. The cut applies to the value as it is named:
  // for the shortcut, "Ctrl+" takes 5 of the 100 and leaves 95 z's, while the unknown key, named
  // by itself, keeps 100. An id of 64 characters, as in the "stored file" row, is below the limit
  // and appears whole.
  const std::string cut_id = std::string(100, 'z') + "\u2026";
  // Folder names have their own sentence because they refuse line breaks too, which the texts
  // checked with control() accept.
  const Json folder_name = invalid("a folder name cannot contain line breaks or control characters");
  struct Row {
    std::string cmd;
    Json args;
    // Compared whole with the reply's "error". It is Json and not a pair of strings because an
    // unknown command is answered with a plain string, not an object with code and message.
    Json error;
  };
  // A row pairs one bad value with valid ones, so the expected error can only come from the bad
  // one. Commands taking two ids therefore appear twice, as capture_file does with an unknown
  // capture and then an unknown context. The wording depends on the command: link_add repeats the
  // type it was given ("ref nope", "exploration nope"), where the direct commands say "reference
  // nope" and "notebook nope". In these braces a list of pairs with string keys becomes an object,
  // and {"nope"} an array of one.
  const std::vector<Row> rows = {
      // Titles, names and texts holding a NUL, or another control character.
      {"context_create", {{"input", {{"title", nul_only}}}}, control("a context title")},
      {"context_create", {{"input", {{"title", nul_inside}}}}, control("a context title")},
      {"context_create", {{"input", {{"title", "Trip"}, {"description", nul_inside}}}}, control("a context's description")},
      {"context_create_and_switch", {{"title", nul_only}}, control("a context title")},
      {"context_create_and_switch", {{"title", nul_inside}}, control("a context title")},
      {"context_autosave", {{"id", "c1"}, {"patch", {{"title", nul_inside}}}, {"settle", true}}, control("a context title")},
      {"context_autosave", {{"id", "c1"}, {"patch", {{"next_action", bell}}}, {"settle", true}},
       control("a context's next action")},
      {"context_finish", {{"id", "c1"}, {"input", {{"how", "completed"}, {"outcome", nul_inside}}}},
       control("a context's outcome")},
      {"context_finish", {{"id", "c1"}, {"input", {{"how", "completed"}, {"checkpoint_note", nul_only}}}},
       control("a checkpoint note")},
      {"checkpoint_create", {{"context_id", "c1"}, {"kind", "manual"}, {"note", nul_inside}}, control("a checkpoint note")},
      {"capture_create", {{"input", {{"text", nul_only}}}}, control("a capture")},
      {"capture_create", {{"input", {{"text", nul_inside}}}}, control("a capture")},
      {"capture_create", {{"input", {{"text", nul_inside}, {"context_id", "c1"}}}}, control("a capture")},
      {"capture_edit", {{"id", "k1"}, {"text", nul_inside}}, control("a task")},
      {"capture_set_transcript", {{"id", "k-voice"}, {"text", nul_inside}}, control("a transcription")},
      {"capture_start_context", {{"capture_id", "k1"}, {"title", nul_only}}, control("a context title")},
      {"folder_create", {{"input", {{"name", nul_only}}}}, folder_name},
      {"folder_create", {{"input", {{"name", nul_inside}}}}, folder_name},
      {"folder_rename", {{"id", folder_}, {"name", nul_inside}}, folder_name},
      {"entry_add", {{"input", {{"context_id", "c1"}, {"kind", "thought"}, {"body", nul_only}}}}, control("a thought")},
      {"entry_add", {{"input", {{"context_id", "c1"}, {"kind", "thought"}, {"body", nul_inside}}}}, control("a thought")},
      {"entry_update", {{"id", "t1"}, {"patch", {{"body", nul_inside}}}}, control("a thought")},
      {"entry_answer", {{"question_id", "q1"}, {"body", nul_inside}}, control("an answer")},
      {"entry_set_state", {{"id", "q1"}, {"entry_state", "resolved"}, {"answer", {{"kind", "decision"}, {"body", nul_only}}}},
       control("an answer")},
      {"link_add", {{"input", {{"from_type", "entry"}, {"from_id", "t1"}, {"to_type", "entry"}, {"to_id", "q1"},
                               {"relation", "related"}, {"note", nul_inside}}}},
       control("a link's note")},
      {"exploration_rename", {{"id", notebook_}, {"title", nul_inside}}, control("a notebook title")},
      {"exploration_note_add", {{"exploration_id", notebook_}, {"title", nul_inside}}, control("a note's title")},
      {"exploration_note_save", {{"id", note_}, {"patch", {{"body", nul_inside}}}, {"settle", true}}, control("a note")},
      {"ref_attach_blob", {{"context_id", "c1"}, {"sha256", blob_}, {"name", nul_inside}}, control("an attachment's name")},
      // Every id-taking argument, naming nothing.
      {"capture_create", {{"input", {{"text", "t"}, {"during_context_id", "nope"}}}}, not_found("context nope")},
      {"capture_create", {{"input", {{"text", "t"}, {"context_id", "c1"}, {"during_context_id", "nope"}}}},
       not_found("context nope")},
      {"capture_create", {{"input", {{"text", "t"}, {"context_id", "nope"}}}}, not_found("context nope")},
      {"capture_create", {{"input", {{"text", "t"}, {"parent_id", "nope"}}}}, not_found("capture nope")},
      {"capture_edit", {{"id", "nope"}, {"text", "x"}}, not_found("capture nope")},
      {"capture_use_wording", {{"id", "nope"}, {"original", true}}, not_found("capture nope")},
      {"capture_set_transcript", {{"id", "nope"}, {"text", "x"}}, not_found("capture nope")},
      {"capture_update", {{"id", "nope"}, {"patch", {{"priority", true}}}}, not_found("capture nope")},
      {"capture_update_many", {{"ids", {"nope"}}, {"patch", {{"priority", true}}}}, not_found("capture nope")},
      {"capture_move", {{"mv", {{"ids", {"nope"}}, {"target_id", nullptr}, {"place", "inside"}}}}, not_found("capture nope")},
      {"capture_move", {{"mv", {{"ids", {"k1"}}, {"target_id", "nope"}, {"place", "before"}}}},
       not_found("the task you are moving next to is no longer in the Inbox")},
      {"capture_file", {{"capture_id", "nope"}, {"context_id", "c1"}}, not_found("capture nope")},
      {"capture_file", {{"capture_id", "k1"}, {"context_id", "nope"}}, not_found("context nope")},
      {"capture_start_context", {{"capture_id", "nope"}}, not_found("capture nope")},
      {"capture_start_context", {{"capture_id", "k1"}, {"parent_id", "nope"}}, not_found("context nope")},
      {"capture_dismiss", {{"ids", {"nope"}}}, not_found("capture nope")},
      {"capture_restore", {{"ids", {"nope"}}}, not_found("capture nope")},
      {"capture_delete", {{"ids", {"nope"}}}, not_found("capture nope")},
      {"checkpoint_create", {{"context_id", "nope"}, {"kind", "manual"}, {"note", ""}}, not_found("context nope")},
      {"checkpoint_get", {{"id", "nope"}}, not_found("checkpoint nope")},
      {"checkpoint_restore_fields", {{"id", "nope"}, {"fields", {"next_action"}}}, not_found("checkpoint nope")},
      {"resume_brief", {{"context_id", "nope"}}, not_found("context nope")},
      {"context_create", {{"input", {{"title", "t"}, {"parent_id", "nope"}}}}, not_found("context nope")},
      {"context_create", {{"input", {{"title", "t"}, {"folder_id", "nope"}}}}, not_found("folder nope")},
      {"context_get", {{"id", "nope"}}, not_found("context nope")},
      {"context_head", {{"id", "nope"}}, not_found("context nope")},
      {"context_autosave", {{"id", "nope"}, {"patch", Json::object()}, {"settle", true}}, not_found("context nope")},
      {"context_switch", {{"to", "nope"}}, not_found("context nope")},
      {"context_archive", {{"id", "nope"}}, not_found("context nope")},
      {"context_restore", {{"id", "nope"}}, not_found("context nope")},
      {"context_finish", {{"id", "nope"}, {"input", {{"how", "completed"}}}}, not_found("context nope")},
      {"context_reopen", {{"id", "nope"}}, not_found("context nope")},
      {"context_delete", {{"id", "nope"}}, not_found("context nope")},
      {"context_set_folder", {{"id", "nope"}, {"folder_id", folder_}}, not_found("context nope")},
      {"context_set_folder", {{"id", "c1"}, {"folder_id", "nope"}}, not_found("folder nope")},
      {"archive_delete_context", {{"id", "nope"}}, not_found("context nope")},
      {"archive_delete_folder", {{"id", "nope"}}, not_found("folder nope")},
      {"entry_add", {{"input", {{"context_id", "nope"}, {"kind", "thought"}, {"body", "b"}}}}, not_found("context nope")},
      {"entry_add", {{"input", {{"context_id", "c1"}, {"kind", "thought"}, {"body", "b"}, {"parent_id", "nope"}}}},
       not_found("the thought you are adding beneath no longer exists")},
      {"entry_update", {{"id", "nope"}, {"patch", {{"body", "x"}}}}, not_found("entry nope")},
      {"entry_answer", {{"question_id", "nope"}, {"body", "x"}}, not_found("entry nope")},
      {"entry_set_state", {{"id", "nope"}, {"entry_state", "dropped"}}, not_found("entry nope")},
      {"entry_set_in_progress", {{"id", "nope"}, {"in_progress", true}}, not_found("entry nope")},
      {"entry_set_considered", {{"id", "nope"}, {"considered", true}}, not_found("entry nope")},
      {"entry_move", {{"id", "nope"}, {"to_context_id", "c1"}}, not_found("entry nope")},
      {"entry_move", {{"id", "t1"}, {"to_context_id", "nope"}}, not_found("context nope")},
      {"entry_restore_moved", {{"id", "nope"}}, not_found("entry nope")},
      {"entry_delete", {{"id", "nope"}}, not_found("entry nope")},
      {"folder_create", {{"input", {{"name", "Away"}, {"parent_id", "nope"}}}}, not_found("folder nope")},
      {"folder_rename", {{"id", "nope"}, {"name", "n"}}, not_found("folder nope")},
      {"folder_move", {{"id", "nope"}, {"parent_id", nullptr}}, not_found("folder nope")},
      {"folder_move", {{"id", folder_}, {"parent_id", "nope"}}, not_found("folder nope")},
      {"folder_delete", {{"id", "nope"}}, not_found("folder nope")},
      {"folder_archive", {{"id", "nope"}}, not_found("folder nope")},
      {"folder_restore", {{"id", "nope"}}, not_found("folder nope")},
      {"highlight_add", {{"entry_id", "nope"}, {"start", 0}, {"end", 1}, {"color", "blue"}}, not_found("entry nope")},
      {"link_add", {{"input", {{"from_type", "entry"}, {"from_id", "nope"}, {"to_type", "entry"}, {"to_id", "t1"},
                               {"relation", "related"}}}},
       not_found("entry nope")},
      {"link_add", {{"input", {{"from_type", "entry"}, {"from_id", "t1"}, {"to_type", "context"}, {"to_id", "nope"},
                               {"relation", "related"}}}},
       not_found("context nope")},
      {"link_add", {{"input", {{"from_type", "capture"}, {"from_id", "nope"}, {"to_type", "context"}, {"to_id", "c1"},
                               {"relation", "related"}}}},
       not_found("capture nope")},
      {"link_add", {{"input", {{"from_type", "ref"}, {"from_id", "nope"}, {"to_type", "context"}, {"to_id", "c1"},
                               {"relation", "related"}}}},
       not_found("ref nope")},
      {"link_add", {{"input", {{"from_type", "checkpoint"}, {"from_id", "nope"}, {"to_type", "context"}, {"to_id", "c1"},
                               {"relation", "related"}}}},
       not_found("checkpoint nope")},
      {"link_add", {{"input", {{"from_type", "exploration"}, {"from_id", "nope"}, {"to_type", "context"},
                               {"to_id", "c1"}, {"relation", "related"}}}},
       not_found("exploration nope")},
      {"link_add", {{"input", {{"from_type", "exploration_note"}, {"from_id", "nope"}, {"to_type", "context"},
                               {"to_id", "c1"}, {"relation", "related"}}}},
       not_found("exploration_note nope")},
      {"link_remove", {{"id", "nope"}}, not_found("link nope")},
      {"exploration_create", {{"thought_id", "nope"}}, not_found("entry nope")},
      {"exploration_rename", {{"id", "nope"}, {"title", "t"}}, not_found("notebook nope")},
      {"exploration_delete", {{"id", "nope"}}, not_found("notebook nope")},
      {"exploration_set_knowledge", {{"id", "nope"}, {"in_knowledge", false}}, not_found("notebook nope")},
      {"exploration_link", {{"id", "nope"}, {"thought_id", "t1"}}, not_found("notebook nope")},
      {"exploration_link", {{"id", notebook_}, {"thought_id", "nope"}}, not_found("entry nope")},
      {"exploration_unlink", {{"id", "nope"}, {"thought_id", "t1"}}, not_found("notebook nope")},
      {"exploration_unlink", {{"id", notebook_}, {"thought_id", "nope"}},
       not_found("that thought is not linked to this notebook")},
      {"exploration_get", {{"id", "nope"}}, not_found("notebook nope")},
      {"exploration_note_get", {{"id", "nope"}}, not_found("note nope")},
      {"exploration_note_add", {{"exploration_id", "nope"}, {"title", "t"}}, not_found("notebook nope")},
      {"exploration_note_add", {{"exploration_id", notebook_}, {"parent_id", "nope"}, {"title", "t"}},
       not_found("note nope")},
      {"exploration_note_save", {{"id", "nope"}, {"patch", {{"title", "t"}}}, {"settle", true}}, not_found("note nope")},
      {"exploration_note_move", {{"id", "nope"}, {"parent_id", nullptr}, {"index", 0}}, not_found("note nope")},
      {"exploration_note_delete", {{"id", "nope"}}, not_found("note nope")},
      {"ref_open", {{"id", "nope"}}, not_found("reference nope")},
      {"ref_delete", {{"id", "nope"}}, not_found("reference nope")},
      {"ref_thumbnail", {{"id", "nope"}}, not_found("reference nope")},
      {"ref_attach_blob", {{"context_id", "nope"}, {"sha256", blob_}, {"name", "n"}}, not_found("context nope")},
      {"ref_attach_blob", {{"context_id", "c1"}, {"sha256", std::string(64, 'a')}, {"name", "n"}},
       not_found("stored file " + std::string(64, 'a'))},
      {"revision_restore", {{"revision_id", "nope"}}, not_found("revision nope")},
      {"trash_restore", {{"entity_type", "context"}, {"id", "nope"}}, not_found("deleted context nope")},
      {"trash_restore", {{"entity_type", "entry"}, {"id", "nope"}}, not_found("deleted entry nope")},
      {"trash_restore", {{"entity_type", "capture"}, {"id", "nope"}}, not_found("deleted capture nope")},
      {"trash_restore", {{"entity_type", "exploration"}, {"id", "nope"}}, not_found("deleted notebook nope")},
      {"trash_restore", {{"entity_type", "exploration_note"}, {"id", "nope"}}, not_found("deleted note nope")},
      {"stream_page", {{"query", {{"context_id", "c1"}, {"before", "nope"}}}}, invalid("not a position in a stream: nope")},
      // A value named in a refusal is cut, however long it came.
      {"context_get", {{"id", long_id}}, not_found("context " + cut_id)},
      {"capture_create", {{"input", {{"text", "t"}, {"during_context_id", long_id}}}}, not_found("context " + cut_id)},
      {"stream_page", {{"query", {{"context_id", "c1"}, {"around", long_id}}}},
       invalid("not a position in a stream: " + cut_id)},
      {"settings_set_shortcut", {{"which", "capture"}, {"shortcut", "Ctrl+" + long_id}},
       {{"code", "shell"},
        {"message", "'Ctrl+" + std::string(95, 'z') + "\u2026' is not a valid shortcut (unknown key \"" + cut_id + "\")"}}},
      {std::string(1'000'000, 'x'), Json::object(), "Command " + std::string(100, 'x') + "\u2026 not found"},
  };
  for (const Row& row : rows) {
    // Cut because a command or an id here can be a million characters long. dump() escapes control
    // characters, so a NUL shows up readably in the trace.
    SCOPED_TRACE(row.cmd.substr(0, 40) + " " + row.args.dump().substr(0, 120));
    // Read afresh for each row, so a write is blamed on the row that made it and not on the ones
    // after it.
    const int64_t before = change_seq();
    Json reply = host_->call(row.cmd, row.args);
    // Fatal, unlike the checks below, because value() throws on anything but an object.
    ASSERT_TRUE(reply.is_object()) << host_->errors();
    // A reply without "error", such as an unexpected success, yields null here and fails the
    // comparison without throwing.
    EXPECT_EQ(reply.value("error", Json()), row.error) << reply.dump().substr(0, 400);
    EXPECT_EQ(change_seq(), before) << "nothing is written";
    // The whole reply is searched, not just its message, so a leak in another field is found too.
    const std::string text = reply.dump();
    // "constraint" catches texts like "UNIQUE constraint failed", which do not name the library.
    // None of the values sent contain these words, so a match cannot be an echo of the arguments.
    for (const char* word : {"constraint", "SQLITE", "sqlite"}) EXPECT_EQ(text.find(word), std::string::npos) << word;
  }
  // A text with line breaks and tabs is as welcome as ever.
  Json made = ok("entry_add", {{"input", {{"context_id", "c1"}, {"kind", "thought"}, {"body", "one\n\ttwo\r\nthree"}}}});
  // The body must come back exactly as sent, with the tab kept and "\r\n" not turned into "\n".
  EXPECT_EQ(made["body"], "one\n\ttwo\r\nthree");
}

}  // namespace
}  // namespace mor::app
