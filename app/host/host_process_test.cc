// Drives the built moraine-host as a separate process over pipes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "app/host/base64.h"
#include "app/host/host_process.h"
#include "app/platform/instance_lock.h"
#include "core/base/json.h"
#include "core/testing/fixture_db.h"
#include "core/testing/temp_dir.h"
#include "core/testing/test_images.h"
#include "core/vault/vault.h"
#include "knowledge/testing/loopback_server.h"

namespace mor::app {
namespace {

namespace fs = std::filesystem;
using testing::HostRun;
using testing::lines_of;
using testing::run_host;

// A file that cannot be opened reads as an empty text; a caller that parses the result as JSON
// then fails there.
std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives each test a temporary folder of its own, with the home and data folders inside it. Each
// `run` starts a new process on the same data folder, so a test that calls it twice checks what
// was kept on disk between two starts.
class Host : public ::testing::Test {
 protected:
  // The environment is just HOME and the extra entries; nothing is passed on from the test's own
  // environment.
  HostRun run(const std::string& input, std::vector<std::string> extra_env = {}) {
    std::vector<std::string> env = {"HOME=" + (dir_ / "home").string()};
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    return run_host({"--data-dir", data_.string()}, input, env);
  }

  // Must stay above `data_`, whose initial value is built from it.
  testing::TempDir dir_;
  fs::path data_ = dir_ / "data";
};

// Nine lines go in and nine replies must come out: eight with the ids 1 to 8, and one with a null
// id for the line that is not JSON. Call 5 ends in a carriage return and a line feed, and the last
// call has no line feed at all; both must still be answered.
TEST_F(Host, AnswersEveryLineAndExitsAtTheEndOfInput) {
  const std::string input =
      R"({"id": 1, "cmd": "change_seq"})"
      "\n"
      R"({"id": 2, "cmd": "vault_info"})"
      "\n"
      "not json at all\n"
      R"({"id": 3})"
      "\n"
      R"({"id": 4, "cmd": "x"})"
      "\n"
      R"({"id": 5, "cmd": "changes_since", "args": {}})"
      "\r\n"
      R"({"id": 6, "cmd": "changes_since", "args": {"after": 0}})"
      "\n"
      R"({"id": 7, "cmd": "changes_since", "bytes_b64": "AP8="})"
      "\n"
      R"({"id": 8, "cmd": "change_seq", "window": "capture"})";
  HostRun r = run(input);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::map<std::string, Json> by_id;
  std::vector<Json> unnamed;
  for (Json& line : lines_of(r.out)) {
    ASSERT_TRUE(line.contains("id")) << line.dump();
    // Replies are looked up by id because their order is not assumed. The key is the dumped id, so
    // the number 1 is found under "1".
    if (line["id"].is_null()) unnamed.push_back(line);
    else by_id[line["id"].dump()] = line;
  }
  ASSERT_EQ(by_id.size(), 8u) << r.out;
  ASSERT_EQ(unnamed.size(), 1u) << r.out;
  EXPECT_TRUE(unnamed[0]["error"].get<std::string>().starts_with("the line is not JSON: "));
  // A new vault stands at change number 0. Calls 1 and 8 therefore both give 0, the second of them
  // from another window, and asking for the changes after 0 gives an empty batch.
  EXPECT_EQ(by_id["1"]["ok"], 0);
  EXPECT_EQ(by_id["2"]["ok"]["schema_version"], 27);
  EXPECT_EQ(by_id["3"]["error"], "the call has no `cmd` text");
  EXPECT_EQ(by_id["4"]["error"], "Command x not found");
  EXPECT_EQ(by_id["5"]["error"],
            "invalid args `after` for command `changes_since`: command changes_since missing required key after");
  EXPECT_EQ(by_id["6"]["ok"], Json::parse(R"({"seq":0,"first_seq":1,"events":[],"overflow":false})"));
  // Call 7 sends bytes in place of named arguments, so its error differs from the one for call 5,
  // where the arguments are there but lack the key.
  EXPECT_EQ(by_id["7"]["error"],
            "invalid args `after` for command `changes_since`: command changes_since expected a value for key after "
            "but the IPC call used a bytes payload");
  EXPECT_EQ(by_id["8"]["ok"], 0);
  // Nothing made these files beforehand: the first start on a new folder creates the settings and
  // the vault.
  EXPECT_TRUE(fs::exists(data_ / "config" / "device.json"));
  EXPECT_TRUE(fs::exists(data_ / "vault" / "moraine.db"));
}

// Restores a capture that lies in the trash and then sends an unknown command. Two replies but
// just one event must come out, because the refused command changes nothing.
TEST_F(Host, AWriteIsAnnouncedAsAChangedEvent) {
  {
    // The row is written straight into the vault, which is closed again before the host opens it.
    auto v = open_vault(data_ / "vault", "dev");
    ASSERT_TRUE(v);
    testing::must_exec(v->shared->writer,
                       "INSERT INTO captures(id, raw_text, created_at, updated_at, deleted_at) "
                       "VALUES ('k1', 'a task', 1, 1, 5000)");
    close_vault(*v->shared);
  }
  HostRun r = run(R"({"id": 1, "cmd": "trash_restore", "args": {"entity_type": "capture", "id": "k1"}})"
                  "\n"
                  R"({"id": 2, "cmd": "x"})");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<Json> events, replies;
  for (Json& line : lines_of(r.out)) (line.contains("event") ? events : replies).push_back(line);
  ASSERT_EQ(replies.size(), 2u) << r.out;
  ASSERT_EQ(events.size(), 1u) << r.out;
  EXPECT_EQ(events[0]["event"], "mor://changed");
  EXPECT_EQ(events[0]["window"], "main");
  EXPECT_EQ(events[0]["payload"]["events"][0]["entity"], "capture");
  EXPECT_EQ(events[0]["payload"]["events"][0]["id"], "k1");
  // Each reply is compared as a whole object, so an additional key would fail the test too. The
  // order of the two is left open.
  for (const Json& reply : replies) {
    if (reply["id"] == 1) EXPECT_EQ(reply, Json::parse(R"({"id": 1, "ok": null})"));
    else EXPECT_EQ(reply, Json::parse(R"({"id": 2, "error": "Command x not found"})"));
  }
}

// Sends three writes and one delete of an entry that does not exist, then checks each answer and
// the number of change events.
TEST_F(Host, ThoughtCommandsAnswerRecordsAndAnnounceTheirWrites) {
  {
    auto v = open_vault(data_ / "vault", "dev");
    ASSERT_TRUE(v);
    // The question `q` is there to be resolved by call 2, and the thought `t` carries the text
    // that call 3 marks.
    testing::must_exec(v->shared->writer, R"(
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('c1', 'Plan', 1, 1, 1);
      INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) VALUES
        ('q', 'c1', 'question', 'which store?', 2, 2), ('t', 'c1', 'thought', 'alpha beta', 3, 3);
    )");
    close_vault(*v->shared);
  }
  HostRun r = run(
      R"({"id": 1, "cmd": "entry_add", "args": {"input": {"context_id": "c1", "kind": "fact", "body": "it is 42"}}})"
      "\n"
      R"({"id": 2, "cmd": "entry_set_state", "args": {"id": "q", "entry_state": "resolved",)"
      R"( "answer": {"kind": "decision", "body": "SQLite"}}})"
      "\n"
      R"({"id": 3, "cmd": "highlight_add", "args": {"entry_id": "t", "start": 6, "end": 10, "color": "blue"}})"
      "\n"
      R"({"id": 4, "cmd": "entry_delete", "args": {"id": "missing"}})");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::map<int, Json> replies;
  int changed = 0;
  for (Json& line : lines_of(r.out)) {
    // The comparison adds 1 for a change event and 0 for another kind of event.
    if (line.contains("event")) changed += line["event"] == "mor://changed";
    else replies[line["id"].get<int>()] = line;
  }
  ASSERT_EQ(replies.size(), 4u) << r.out;
  // One event for each of calls 1 to 3. Call 2 both resolves the question and adds its answer, yet
  // is announced once; the failed delete is not announced.
  EXPECT_EQ(changed, 3) << r.out;
  EXPECT_EQ(replies[1]["ok"]["body"], "it is 42");
  EXPECT_EQ(replies[1]["ok"]["explorations"], Json::array());
  EXPECT_EQ(replies[2]["ok"]["state"], "resolved");
  // The end is exclusive: in "alpha beta" the letters at 6, 7, 8 and 9 are "beta", so the range is
  // 6 to 10.
  EXPECT_EQ(replies[3]["ok"][0]["quoted_text"], "beta");
  EXPECT_EQ(replies[4]["error"], Json::parse(R"({"code": "not_found", "message": "not found: entry missing"})"));
}

// A path can be attached once it was handed over, by the dialog or by a drop on the main window.
// The order of the lines matters: each accepted hand-over stands before the attachment that relies
// on it, and never.txt is tried without one.
TEST_F(Host, PathsHandedToTheMainWindowCanBeAttached) {
  {
    auto v = open_vault(data_ / "vault", "dev");
    ASSERT_TRUE(v);
    testing::must_exec(v->shared->writer, "INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) "
                                          "VALUES ('c1', 'Plan', 1, 1, 1)");
    close_vault(*v->shared);
  }
  fs::create_directories(dir_ / "files");
  // Each file holds its own name as content. The three exist on disk, so a refusal cannot come
  // from a missing file.
  for (const char* name : {"chosen.txt", "dropped.txt", "never.txt"}) std::ofstream(dir_ / "files" / name) << name;
  const std::string chosen = (dir_ / "files/chosen.txt").string();
  const std::string dropped = (dir_ / "files/dropped.txt").string();
  const std::string never = (dir_ / "files/never.txt").string();
  // The JSON is joined as text, so the path must hold no quote or backslash that would need
  // escaping.
  auto attach = [](int id, const std::string& path) {
    return R"({"id": )" + std::to_string(id) + R"(, "cmd": "ref_add_attachments", "args": {"context_id": "c1", "paths": [")" +
           path + "\"]}}\n";
  };
  HostRun r = run(R"({"id": 1, "hand": "dialog", "paths": [")" + chosen + "\"]}\n" + attach(2, chosen) +
                  R"({"id": 3, "hand": "drop", "window": "main", "paths": [")" + dropped +
                  R"("], "position": {"x": 240, "y": 96.5}})" + "\n" + attach(4, dropped) + attach(5, never) +
                  R"({"id": 6, "hand": "drop", "window": "capture", "paths": [")" + never + "\"]}\n" +
                  R"({"id": 7, "hand": "paste", "paths": []})" + "\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::map<int, Json> replies;
  std::vector<Json> events;
  for (Json& line : lines_of(r.out)) {
    if (line.contains("event")) events.push_back(line);
    else replies[line["id"].get<int>()] = line;
  }
  EXPECT_EQ(replies[1]["ok"], Json::array({chosen}));
  EXPECT_EQ(replies[2]["ok"][0]["title"], "chosen.txt");
  EXPECT_EQ(replies[3]["ok"], nullptr);
  EXPECT_EQ(replies[4]["ok"][0]["title"], "dropped.txt");
  // Call 5 names a file that exists but was not handed over, so it is refused as invalid.
  EXPECT_EQ(replies[5]["error"]["code"], "invalid");
  // The same path dropped on the capture window is refused as well, and gives no drag event, as
  // the count below shows.
  EXPECT_EQ(replies[6]["error"], "only the main window is handed files");
  EXPECT_EQ(replies[7]["error"], "`hand` is \"dialog\" or \"drop\"");
  std::vector<Json> drops;
  for (const Json& e : events)
    if (e["event"] == "mor://drag-drop") drops.push_back(e["payload"]);
  // The one accepted drop is played as three events: enter, over and drop. They share the
  // position, and just the last one carries the paths.
  ASSERT_EQ(drops.size(), 3u) << r.out;
  EXPECT_EQ(drops[0], Json::parse(R"({"type":"enter","position":{"x":240,"y":96.5}})"));
  EXPECT_EQ(drops[1], Json::parse(R"({"type":"over","position":{"x":240,"y":96.5}})"));
  EXPECT_EQ(drops[2], Json::parse(R"({"type":"drop","paths":[")" + dropped + R"("],"position":{"x":240,"y":96.5}})"));
}

// The delay of 60000 ms is far longer than the run needs, so the single call arrives before the
// state is there. It must still get a reply, and the host must still end with 0.
TEST_F(Host, AStateDelayRefusesCallsAsBeforeTheStateIsRegistered) {
  HostRun r = run(R"({"id": 1, "cmd": "change_seq"})", {"MOR_HOST_STATE_DELAY_MS=60000"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<Json> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 1u) << r.out;
  // A bare text, as the shell refuses a call whose state is missing.
  ASSERT_TRUE(lines[0]["error"].is_string()) << r.out;
  // Just the command's name is looked for, so the wording of the refusal may change without
  // breaking the test.
  EXPECT_NE(lines[0]["error"].get<std::string>().find("change_seq"), std::string::npos) << r.out;
}

// Tries a word, a negative number and a number with letters behind it. "12ms" shows that a valid
// beginning is not enough: the value has to be a number to its end. The host stops with code 2 and
// leaves the call unanswered.
TEST_F(Host, AStateDelayThatIsNotANumberStopsTheHost) {
  for (const char* value : {"soon", "-5", "12ms"}) {
    HostRun r = run(R"({"id": 1, "cmd": "change_seq"})", {std::string("MOR_HOST_STATE_DELAY_MS=") + value});
    EXPECT_EQ(r.exit_code, 2) << value;
    EXPECT_EQ(r.out, "") << value;
    EXPECT_NE(r.err.find("MOR_HOST_STATE_DELAY_MS must be a number of milliseconds"), std::string::npos) << r.err;
  }
}

// For an empty input the helper closes the pipe at once, so the host meets the end before it has
// read a line. That counts as a normal end, with code 0 and no output.
TEST_F(Host, AnEmptyInputEndsAtOnce) {
  HostRun r = run("");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
}

// A vault marked as a tutorial must not be opened as the user's own data. The host ends with 1,
// answers nothing and names the folder on standard error.
TEST_F(Host, ATutorialVaultStopsTheStartWithItsFolder) {
  {
    auto v = open_vault(data_ / "vault", "dev");
    ASSERT_TRUE(v);
    // This one row is what marks the vault; the rest of it is an ordinary new vault.
    testing::must_exec(v->shared->writer, "INSERT INTO app_meta(key, value) VALUES ('environment', 'tutorial')");
    close_vault(*v->shared);
  }
  HostRun r = run(R"({"id": 1, "cmd": "change_seq"})");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  // The whole text is compared, so another line on standard error would fail the test as well. The
  // path is expected in absolute form and without dot parts.
  EXPECT_EQ(r.err,
            "[moraine] could not open the vault: This folder holds the tutorial's example data, not your own. "
            "Nothing was changed.\nYour data folder:\n" +
                fs::absolute(data_ / "vault").lexically_normal().string() + "\n")
      << r.err;
}

// Covers two files that cannot serve as the vault: one that is no database, and one that is a
// proper database with the tables of another program. Each gets its own message, and both end with
// 1 and no reply.
TEST_F(Host, AVaultThatCannotBeOpenedStopsTheStartWithOurOwnWordsAndItsPath) {
  // The host prints the resolved path. weakly_canonical can give it here although the data folder
  // is not there yet.
  const std::string db = (fs::weakly_canonical(data_) / "vault" / "moraine.db").string();
  struct Case {
    std::string what;
    std::string bytes;
    std::string message;
  };
  const Case cases[] = {
      {"no database at all", std::string(4096, 'x'),
       "Moraine could not open the vault file " + db +
           " (database error: file is not a database). The file may be damaged or out of reach."},
      {"another program's database", "", "invalid input: " + db + " is not a Moraine vault: it is a database of another program. Nothing was changed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The second case must not find the file that the first one left.
    fs::remove_all(data_);
    fs::create_directories(data_ / "vault");
    // A case without bytes gets a real database with one table. The connection ends with this
    // block, before the host opens the file.
    if (c.bytes.empty()) {
      auto conn = sql::Connection::open(data_ / "vault" / "moraine.db", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
      ASSERT_TRUE(conn && conn->exec("CREATE TABLE recipes(id INTEGER PRIMARY KEY)"));
    } else {
      std::ofstream(data_ / "vault" / "moraine.db", std::ios::binary) << c.bytes;
    }
    HostRun r = run(R"({"id": 1, "cmd": "change_seq"})");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "[moraine] could not open the vault: " + c.message + "\nYour data folder:\n" +
                         fs::weakly_canonical(data_ / "vault").string() + "\n");
  }
}

// The address has a path behind its port, which the check does not allow: host and port are the
// whole of it.
TEST_F(Host, ABadStandInAddressFailsTheStart) {
  HostRun r = run("", {"MOR_AI_BASE_URL=http://127.0.0.1:8080/v1"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "error while building Moraine: a stand-in provider is http://127.0.0.1:<port> and nothing else, not "
            "'http://127.0.0.1:8080/v1'\n");
  // The refusal comes before the data folder is made, so a wrong setting leaves nothing behind on
  // disk.
  EXPECT_FALSE(fs::exists(data_));
}

// The reply of a host run that was given one call.
Json only_reply(const HostRun& r) {
  std::vector<Json> lines = lines_of(r.out);
  // EXPECT_EQ reports a wrong count but does not leave the function. With no line at all, a null
  // value is given back instead of reading past the end of the vector.
  EXPECT_EQ(lines.size(), 1u) << r.out;
  return lines.empty() ? Json() : lines[0];
}

// Three runs share one data folder: the first sets a shortcut, the second reads it back and the
// third tries to give the same keys to the other shortcut.
TEST_F(Host, GlobalShortcutsAreChangedAndKeptThroughTheSettingsCommands) {
  Json set = only_reply(run(R"({"id": 1, "cmd": "settings_set_shortcut", "args": {"which": "switch", "shortcut": "Ctrl+Shift+L"}})"));
  ASSERT_TRUE(set.contains("ok")) << set.dump();
  EXPECT_EQ(set["ok"]["switch_shortcut"], "Ctrl+Shift+L");
  // The next start registers it again, without a failure to report.
  Json view = only_reply(run(R"({"id": 1, "cmd": "settings_get"})"));
  EXPECT_EQ(view["ok"]["switch_shortcut"], "Ctrl+Shift+L");
  // A null error means that the second start could register the stored shortcut.
  EXPECT_EQ(view["ok"]["switch_error"], nullptr);
  // "Ctrl+Shift+L" already belongs to `switch`, so `capture` must not take it. The check therefore
  // works across runs, against the stored value.
  Json refused = only_reply(run(R"({"id": 1, "cmd": "settings_set_shortcut", "args": {"which": "capture", "shortcut": "Ctrl+Shift+L"}})"));
  EXPECT_EQ(refused["error"]["message"], "Ctrl+Shift+L is already used for the other shortcut. Each shortcut does one thing.")
      << refused.dump();
}

// Turning the setting on writes a desktop entry, and turning it off removes the file again. Each
// step is a process of its own, so the value read in between comes from disk.
TEST_F(Host, LaunchAtLoginIsWrittenInsideTheDataFolderOnly) {
  const fs::path entry = data_ / "config" / "autostart" / "app.moraine.desktop";
  Json on = only_reply(run(R"({"id": 1, "cmd": "settings_set_autostart", "args": {"enabled": true}})"));
  EXPECT_EQ(on["ok"]["autostart"], true) << on.dump();
  EXPECT_TRUE(fs::exists(entry));
  // The home folder of the run must stay untouched, since that is where a desktop would look for
  // autostart entries.
  EXPECT_FALSE(fs::exists(dir_ / "home" / ".config" / "autostart"));
  EXPECT_EQ(only_reply(run(R"({"id": 1, "cmd": "settings_get"})"))["ok"]["autostart"], true);
  Json off = only_reply(run(R"({"id": 1, "cmd": "settings_set_autostart", "args": {"enabled": false}})"));
  EXPECT_EQ(off["ok"]["autostart"], false) << off.dump();
  EXPECT_FALSE(fs::exists(entry));
}

// The call itself succeeds with null; the refusal shows just on standard error. A caller that
// reads the reply alone cannot tell that no bar was shown.
TEST_F(Host, TheCaptureBarIsRefusedOnStandardError) {
  HostRun r = run(R"({"id": 1, "cmd": "bar_show", "args": {"mode": "capture"}})");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(only_reply(r), Json::parse(R"({"id": 1, "ok": null})"));
  EXPECT_NE(r.err.find("[moraine-host] refused: showing the capture bar in mode \"capture\": the command host has no "
                       "windows"),
            std::string::npos)
      << r.err;
}

// Moves two tasks in one call and checks the event, the count in the answer and the order that a
// later run reads back.
TEST_F(Host, AMoveOfInboxTasksIsAnnouncedAsOneChangedEvent) {
  {
    auto v = open_vault(data_ / "vault", "dev");
    ASSERT_TRUE(v);
    // The list starts as a, a1, b by position, with a1 beneath a.
    testing::must_exec(v->shared->writer,
                       "INSERT INTO captures(id, raw_text, created_at, updated_at, position, parent_id) VALUES "
                       "('a', 'first', 1, 1, 1, NULL), ('a1', 'beneath', 1, 1, 2, 'a'), ('b', 'second', 1, 1, 3, NULL)");
    close_vault(*v->shared);
  }
  // The ids are given as b, a1, against the order of the list. The move keeps the order of the
  // list, so the outcome is a1, b, a and not b, a1, a.
  HostRun r = run(R"({"id": 1, "cmd": "capture_move", "args": {"mv": {"ids": ["b", "a1"], "target_id": "a", )"
                  R"("place": "before"}}})");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<Json> lines = lines_of(r.out);
  // Two moved rows still make just one event line, followed by the reply.
  ASSERT_EQ(lines.size(), 2u) << r.out;
  // The batch goes out when the write commits, before the call is answered.
  EXPECT_EQ(lines[0]["event"], "mor://changed");
  std::vector<std::string> moved;
  for (const Json& e : lines[0]["payload"]["events"])
    moved.push_back(e["id"].get<std::string>() + " " + e["op"].get<std::string>());
  EXPECT_EQ(moved, (std::vector<std::string>{"a1 updated", "b updated"}));  // in the order the Inbox showed them
  // The answer is the number of moved tasks.
  EXPECT_EQ(lines[1], Json::parse(R"({"id": 1, "ok": 2})"));

  // A second process reads the order, so it is the stored one and not something the first run kept
  // in memory.
  HostRun list = run(R"({"id": 2, "cmd": "capture_list", "args": {"filter": {"state": "inbox", "limit": -1}}})");
  const Json listed = only_reply(list);
  std::vector<std::string> order;
  for (const Json& item : listed["ok"]) order.push_back(item["capture"]["id"]);
  EXPECT_EQ(order, (std::vector<std::string>{"a1", "b", "a"}));
}

// One call creates a context and makes it active, which gives four lines in a fixed order: the
// change, the new active context for two windows, and the reply.
TEST_F(Host, ANewActiveContextIsAnnouncedAfterItsChange) {
  HostRun r = run(R"({"id": 1, "cmd": "context_create_and_switch", "args": {"title": "  Trip  "}})");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<Json> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 4u) << r.out;
  ASSERT_TRUE(lines[3].contains("ok")) << r.out;
  const Json& context = lines[3]["ok"];
  // The title was sent with two spaces on each side and is stored without them.
  EXPECT_EQ(context["title"], "Trip");
  EXPECT_EQ(context["folder_id"], nullptr);
  EXPECT_EQ(lines[0]["event"], "mor://changed");
  // The event names the same id as the reply, so a page can match the two.
  EXPECT_EQ(lines[0]["payload"]["events"][0]["id"], context["id"]);
  // The active context is announced once to each window, first `main` and then `capture`, with the
  // bare id as payload.
  for (int i : {1, 2}) {
    EXPECT_EQ(lines[i]["event"], "mor://active-changed");
    EXPECT_EQ(lines[i]["payload"], context["id"]);
  }
  EXPECT_EQ(lines[1]["window"], "main");
  EXPECT_EQ(lines[2]["window"], "capture");
  // The file is read after the host has ended, so this is what the next start will find.
  Json settings = Json::parse(read_text(data_ / "config" / "device.json"));
  EXPECT_EQ(settings["active_context_id"], context["id"]);
  // The switch also asks for the main window, which the host refuses on standard error without
  // failing the call.
  EXPECT_NE(r.err.find("refused: showing the main window"), std::string::npos) << r.err;
}

// Leaves in a fresh data folder a session of the host's device that a run left running
// (started at 1000, last heartbeat at `heartbeat`), then runs `more_sql`.
void leave_running_session(const fs::path& data, int64_t heartbeat, const std::string& more_sql = "") {
  // A first run with no input makes the folder and the settings file, where the device id is read
  // from below. The row must carry that id to count as a session of this host. A failed ASSERT
  // leaves just this helper, not the test that called it.
  ASSERT_EQ(run_host({"--data-dir", data.string()}, "", {"HOME=" + data.string()}).exit_code, 0);
  std::ifstream in(data / "config" / "device.json");
  std::stringstream settings;
  settings << in.rdbuf();
  const std::string device = Json::parse(settings.str())["device_id"].get<std::string>();
  auto v = open_vault(data / "vault", "dev");
  ASSERT_TRUE(v);
  // The interval is stored without an end, as it would be for a session that was cut off while
  // running.
  testing::must_exec(v->shared->writer,
                     "INSERT INTO work_sessions(id, mode, state, started_at, heartbeat_at, device_id) VALUES "
                     "('s1', 'shallow', 'running', 1000, " + std::to_string(heartbeat) + ", '" + device + "');"
                     "INSERT INTO work_intervals(session_id, started_at) VALUES ('s1', 1000);" + more_sql);
  close_vault(*v->shared);
}

// A host whose input ends while a session runs has to pause it before it stops. The vault is
// checked directly after the first run, and a second run checks that the new start leaves the
// pause alone.
TEST_F(Host, TheEndOfInputPausesARunningSessionAndTheNextStartKeepsItPaused) {
  HostRun first = run(R"({"id": 1, "cmd": "work_start", "args": {"mode": "deep"}})");
  ASSERT_EQ(first.exit_code, 0) << first.err;
  ASSERT_EQ(lines_of(first.out).at(0)["ok"]["current"]["state"], "running") << first.out;
  {
    auto v = open_vault(data_ / "vault", "dev");
    ASSERT_TRUE(v);
    // The query joins the state and the number of intervals without an end, so "paused 0" checks
    // both at once.
    EXPECT_EQ(testing::query_text(v->shared->writer,
                                  "SELECT state || ' ' || (SELECT count(*) FROM work_intervals WHERE ended_at IS NULL) "
                                  "FROM work_sessions"),
              "paused 0")
        << "paused, with no interval left open";
    close_vault(*v->shared);
  }
  HostRun second = run(R"({"id": 1, "cmd": "work_status"})");
  ASSERT_EQ(second.exit_code, 0) << second.err;
  EXPECT_EQ(lines_of(second.out).at(0)["ok"]["current"]["state"], "paused") << second.out;
  // An empty standard error shows that the second start had nothing to complain about in the
  // paused session.
  EXPECT_EQ(second.err, "");
}

// The session was still marked as running when the host started, so no one paused it. It is ended
// at its last heartbeat and not at the time of the start, because the time after the heartbeat is
// not known to be work.
TEST_F(Host, ASessionLeftRunningIsRecoveredAtItsLastHeartbeat) {
  leave_running_session(data_, 61000);
  HostRun r = run(R"({"id": 1, "cmd": "work_status"})");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  Json status = lines_of(r.out).at(0)["ok"];
  EXPECT_TRUE(status["current"].is_null()) << r.out;
  EXPECT_EQ(status["last"]["stop_reason"], "recovered");
  EXPECT_EQ(status["last"]["ended_at"], 61000);
  // From the start at 1000 to the last heartbeat at 61000 makes 60000 ms.
  EXPECT_EQ(status["last"]["duration_ms"], 60000);
}

// A session that cannot be updated must not keep the host from working. The trigger makes each
// update of the table fail, which hits the recovery at the start and the pause at the end alike.
TEST_F(Host, ATimerThatCannotBeWrittenIsReportedAtStartAndAtTheEnd) {
  leave_running_session(data_, 5000,
                        "CREATE TRIGGER timer_stuck BEFORE UPDATE ON work_sessions "
                        "BEGIN SELECT RAISE(ABORT, 'the timer is stuck'); END");
  HostRun r = run(R"({"id": 1, "cmd": "work_status"})");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The row could not be changed, so the session is still reported as running.
  EXPECT_EQ(lines_of(r.out).at(0)["ok"]["current"]["state"], "running") << "the start went on";
  // Both failures are reported, the one from the start first, and the exit code stays 0.
  EXPECT_EQ(r.err,
            "[moraine] could not recover the work timer: database error: the timer is stuck\n"
            "[moraine] could not pause the work timer: database error: the timer is stuck\n");
}

// Tries to switch to an archived context, which is refused, and to a finished one, which is
// allowed. The choice is kept in the device settings, so the vault must look the same before and
// after.
TEST_F(Host, SwitchingRefusesTheArchiveAndWritesNoVaultRow) {
  // Puts the length of the change log and the rev and times of the contexts into one text. A
  // switch that touched `last_active_at` or wrote a log row would change it.
  auto vault_state = [&] {
    auto v = open_vault(data_ / "vault", "dev");
    // ASSERT_TRUE needs a function that returns nothing, and this one returns a text.
    EXPECT_TRUE(v);
    std::string rows = testing::query_text(v->shared->writer,
                                           "SELECT (SELECT count(*) FROM change_log) || ' ' || (SELECT group_concat("
                                           "id || rev || last_active_at || updated_at) FROM contexts)");
    close_vault(*v->shared);
    return rows;
  };
  {
    auto v = open_vault(data_ / "vault", "dev");
    ASSERT_TRUE(v);
    testing::must_exec(v->shared->writer, R"(
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, finished, archived_at) VALUES
        ('done', 'Done', 1, 1, 1, 'completed', NULL), ('shelved', 'Shelved', 1, 1, 1, NULL, 7);
    )");
    close_vault(*v->shared);
  }
  const std::string before = vault_state();
  Json refused = only_reply(run(R"({"id": 1, "cmd": "context_switch", "args": {"to": "shelved"}})"));
  EXPECT_EQ(refused["error"], Json::parse(R"({"code":"invalid","message":"invalid input: this context is in the )"
                                          R"(Archive. Restore it first"})"));
  // The refused switch leaves no active context behind.
  EXPECT_EQ(Json::parse(read_text(data_ / "config" / "device.json"))["active_context_id"], nullptr);

  HostRun r = run(R"({"id": 1, "cmd": "context_switch", "args": {"to": "done"}})");
  std::vector<Json> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;  // the event for each window, then the answer
  EXPECT_EQ(lines[0]["event"], "mor://active-changed");
  EXPECT_EQ(lines[2]["ok"]["finished"], "completed");
  // The settings now name the finished context, while the comparison below finds the vault rows
  // unchanged.
  EXPECT_EQ(Json::parse(read_text(data_ / "config" / "device.json"))["active_context_id"], "done");
  EXPECT_EQ(vault_state(), before);
}

// A query that names a key twice is ambiguous, as with "c1" and "c2" for one context, so it must
// be refused instead of one value winning silently. The second case has the double key one level
// deeper, and there the message names the field as well.
TEST_F(Host, AStreamQueryNamingAKeyTwiceIsRefusedBeforeAnyRead) {
  const std::string prefix = "invalid args `query` for command `stream_page`: ";
  struct Case {
    std::string args;
    std::string error;
  };
  const Case cases[] = {
      {R"({"query": {"context_id": "c1", "context_id": "c2"}})", prefix + "an object names a key twice"},
      {R"({"query": {"context_id": "c1", "filter": {"facts": true, "facts": false}}})",
       prefix + "invalid type for field `filter`, expected a stream filter (an object names a key twice)"},
  };
  for (const auto& c : cases) {
    // The arguments are joined as raw text because a Json object holds a key just once, and the
    // double would be lost before it was sent.
    Json reply = only_reply(run(R"({"id": 1, "cmd": "stream_page", "args": )" + c.args + "}"));
    EXPECT_EQ(reply["error"], c.error) << c.args;
  }
  // The same command with a plain query works. The context c1 does not exist in this new vault,
  // which gives an empty page and not an error.
  Json page = only_reply(run(R"({"id": 1, "cmd": "stream_page", "args": {"query": {"context_id": "c1"}}})"));
  EXPECT_EQ(page["ok"], Json::parse(R"({"entries": [], "links": [], "older": false, "newer": false})"));
}

// Sends 10000 calls without waiting for replies. Calls whose number divides by 3 ask for the
// vault's info, 3333 of them, and the other 6667 ask for the change number, so replies of
// different length are mixed on the output.
TEST_F(Host, TenThousandPipelinedCallsGiveExactlyOneWholeLineEach) {
  constexpr int kCalls = 10000;
  std::string input;
  for (int i = 1; i <= kCalls; ++i)
    input += (i % 3 == 0 ? R"({"id": )" + std::to_string(i) + R"(, "cmd": "vault_info"})"
                         : R"({"id": )" + std::to_string(i) + R"(, "cmd": "change_seq"})") + "\n";
  HostRun r = run(input);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::istringstream lines(r.out);
  std::string line;
  std::set<int64_t> ids;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    auto reply = parse_json(line);
    // Two replies written into each other would not parse as one object, so this is the check for
    // whole lines.
    ASSERT_TRUE(reply && reply->is_object()) << line;
    ASSERT_TRUE((*reply)["id"].is_number_integer()) << line;
    EXPECT_TRUE(reply->contains("ok")) << line;
    ids.insert((*reply)["id"].get<int64_t>());
  }
  // Both checks are needed: if one call were answered twice and another not at all, the count
  // would still be 10000, but the set would hold just 9999 ids.
  EXPECT_EQ(count, kCalls);
  EXPECT_EQ(ids.size(), static_cast<size_t>(kCalls));
}

// Puts 100000 nested arrays first into the arguments and then into the id itself. Each such line
// must be answered with an error, and the call after them must work as usual.
TEST_F(Host, DeepNestingIsAnsweredWithAnErrorAndTheHostGoesOn) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  HostRun r = run(R"({"id": 1, "cmd": "vault_info", "args": {"x": )" + deep + "}}\n" +
                  R"({"id": )" + deep + R"(, "cmd": "vault_info"})" + "\n" + R"({"id": 2, "cmd": "change_seq"})");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<Json> lines = lines_of(r.out);
  // Just the start of the output is shown on failure, to keep the message short.
  ASSERT_EQ(lines.size(), 3u) << r.out.substr(0, 400);
  std::map<std::string, Json> by_id;
  for (const Json& l : lines) by_id[l["id"].dump()] = l;
  // The first line still gets its own id back although its arguments are refused.
  EXPECT_EQ(by_id["1"]["error"], "the line nests deeper than 512 levels");
  // In the second line the id is the deep part, so the reply can name none and carries null.
  EXPECT_EQ(by_id["null"]["error"], "the line nests deeper than 512 levels");
  EXPECT_EQ(by_id["2"]["ok"], 0);
}

// Two commands would open the file manager. For the first that is the whole task, so it answers
// with an error; the export still does its work and answers with a text, and just the showing is
// refused.
TEST_F(Host, TheFileManagerIsNeverOpenedFromTheHost) {
  // Even with no data folder in the environment, where the program would show the export.
  HostRun r = run(R"({"id": 1, "cmd": "vault_reveal"})"
                  "\n"
                  R"({"id": 2, "cmd": "export_markdown"})");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::map<std::string, Json> by_id;
  for (Json& l : lines_of(r.out)) by_id[l["id"].dump()] = l;
  ASSERT_EQ(by_id.size(), 2u) << r.out;
  EXPECT_TRUE(by_id["1"].contains("error")) << r.out;
  EXPECT_NE(by_id["1"].dump().find("the command host does not open the file manager"), std::string::npos) << r.out;
  ASSERT_TRUE(by_id["2"]["ok"].is_string()) << r.out;
  // The refusal prints the resolved path, so the expected one is resolved too.
  const std::string vault_db = (fs::weakly_canonical(data_) / "vault" / "moraine.db").string();
  EXPECT_NE(r.err.find("[moraine-host] refused: showing " + vault_db + " in the file manager"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("moraine-export/README.md in the file manager"), std::string::npos) << r.err;
}

// Opening a link or a file is refused twice over: the reply carries an error for the page, and
// standard error names the exact target.
TEST_F(Host, LinksAndFilesAreNeverOpenedFromTheHost) {
  {
    auto v = open_vault(data_ / "vault", "dev");
    ASSERT_TRUE(v);
    // The file really exists, so the refusal of call 2 cannot come from a missing file.
    std::ofstream(dir_ / "notes.txt") << "words";
    testing::must_exec(v->shared->writer,
                       "INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES "
                       "('c1', 'Garden', 1, 1, 1); INSERT INTO refs(id, context_id, kind, title, locator, created_at, "
                       "updated_at) VALUES ('f1', 'c1', 'file', 'notes', '" + (dir_ / "notes.txt").string() + "', 1, 1)");
    close_vault(*v->shared);
  }
  HostRun r = run(R"({"id": 1, "cmd": "open_external", "args": {"url": "https://example.org/"}})"
                  "\n"
                  R"({"id": 2, "cmd": "ref_open", "args": {"id": "f1"}})");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::map<std::string, Json> by_id;
  for (Json& l : lines_of(r.out)) by_id[l["id"].dump()] = l;
  EXPECT_EQ(by_id["1"]["error"]["message"], "Could not open the link: the command host does not open links") << r.out;
  EXPECT_EQ(by_id["2"]["error"]["message"], "Could not open the file: the command host does not open files") << r.out;
  EXPECT_NE(r.err.find("[moraine-host] refused: opening the link https://example.org/"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("[moraine-host] refused: opening " + (dir_ / "notes.txt").string()), std::string::npos) << r.err;
}

// Makes a backup and an export and then walks the data folder: folders must give rights to their
// owner alone, and files may be read and written by the owner and no one else.
TEST_F(Host, EverythingTheProgramMakesIsPrivateToItsUser) {
  {
    // An attachment, so the backup copies the store's folders too.
    auto v = open_vault(data_ / "vault", "dev");
    ASSERT_TRUE(v);
    fs::create_directories(v->attachments_folder / "ab");
    std::ofstream(v->attachments_folder / "ab" / "abcdef") << "bytes";
    // Closed before the host runs, so the backup is made by the host alone.
    close_vault(*v->shared);
    // What the test made itself is made private as the program's own would be.
    fs::permissions(v->attachments_folder / "ab", fs::perms::owner_all);
    fs::permissions(v->attachments_folder / "ab" / "abcdef", fs::perms::owner_read | fs::perms::owner_write);
  }
  HostRun r = run(R"({"id": 1, "cmd": "backup_create"})"
                  "\n"
                  R"({"id": 2, "cmd": "export_markdown"})");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (Json& line : lines_of(r.out)) EXPECT_TRUE(line.contains("ok")) << line.dump();
  ASSERT_TRUE(fs::exists(data_ / "backups"));
  ASSERT_TRUE(fs::exists(data_ / "exports"));
  std::vector<std::string> wide;
  size_t seen = 0;
  for (const auto& entry : fs::recursive_directory_iterator(data_)) {
    ++seen;
    // symlink_status looks at the entry itself and would not follow a link to its target.
    auto mode = fs::symlink_status(entry.path()).permissions() & fs::perms::all;
    auto want = entry.is_directory() ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write;
    // Paths that are too open are collected and not reported one by one, so a failure lists them
    // together.
    if (mode != want) wide.push_back(entry.path().lexically_relative(data_).string());
  }
  // Without this, a walk that met hardly anything would pass the check below.
  EXPECT_GT(seen, 10u);
  EXPECT_EQ(wide, std::vector<std::string>{});
}

// Under the usual umask, every folder and file of a run is the user's alone: the
// autostart entry's folder, the model's folder and a part of its download too.
TEST_F(Host, UnderUmask022EveryFolderAndFileOfARunIsPrivate) {
  // Sets the umask when built and puts the old one back when destroyed, also when a failed ASSERT
  // leaves the test early. The host inherits it, so it must be set before the session starts.
  // Under 022 a file asked for with 0666 becomes 0644 and a folder asked for with 0777 becomes
  // 0755, so private rights have to be asked for by the program.
  struct UmaskFor022 {
    mode_t old = ::umask(022);
    ~UmaskFor022() { ::umask(old); }
  } umask_022;
  mor::testing::LoopbackServer server;
  // Half the body, then the connection ends: the part file stays as it was written.
  server.route("/m/config.json", {mor::testing::Route::Kind::Cut, 200, std::string(200, '{'), "", {}});
  // A session is used because later calls need values from earlier replies, and because the
  // download goes on between calls.
  testing::HostSession host({"--data-dir", data_.string()},
                            {"HOME=" + (dir_ / "home").string(), "MOR_EMBED_BASE_URL=" + server.base() + "/m"});
  ASSERT_TRUE(host.started());
  // Reports a reply without `ok` and then gives null, so the test goes on to its later checks.
  auto ok = [&](const std::string& cmd, const Json& args) {
    Json reply = host.call(cmd, args);
    EXPECT_TRUE(reply.contains("ok")) << cmd << ": " << reply.dump() << host.errors();
    return reply.value("ok", Json());
  };
  const std::string context = ok("context_create", {{"input", {{"title", "Garden"}}}})["id"];
  // An image is sent as bytes, which `call` has no place for, so the line is written by hand. Its
  // id 0 cannot meet those of `call`, which count up from 1.
  const Json image = host.call_line(R"({"id": 0, "cmd": "blob_put", "bytes_b64": ")" +
                                        encode_base64(testing::patterned_image(64, 48, "pngsave_buffer")) + "\"}",
                                    0);
  ok("ref_attach_blob", {{"context_id", context}, {"sha256", image["ok"]["sha256"]}, {"name", "bed.png"}});
  ok("settings_set_autostart", {{"enabled", true}});
  ok("backup_create", Json::object());
  ok("export_markdown", Json::object());
  ok("knowledge_model_download", Json::object());
  Json state;
  // Asks up to 600 times with 20 ms between, so it waits at least 12 seconds before giving up, and
  // stops as soon as the download has failed.
  for (int i = 0; i < 600 && state["model"]["state"] != "failed"; ++i) {
    state = ok("knowledge_state", Json::object());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(state["model"]["error"], "the download was interrupted. Try again.");
  // The host must have ended before the folder is walked, or files could still come and go.
  EXPECT_EQ(host.finish(), 0) << host.errors();

  // Shows that the features did write their files; otherwise the walk could pass because there was
  // nothing to find.
  for (const char* made : {"config/autostart/app.moraine.desktop", "models/bge-small-en-v1.5/config.json.part",
                           "vault/thumbnails", "backups", "exports"})
    EXPECT_TRUE(fs::exists(data_ / made)) << made;
  std::vector<std::string> wide;
  for (const auto& entry : fs::recursive_directory_iterator(data_)) {
    auto mode = fs::symlink_status(entry.path()).permissions() & fs::perms::all;
    auto want = entry.is_directory() ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write;
    if (mode != want) wide.push_back(entry.path().lexically_relative(data_).string());
  }
  EXPECT_EQ(wide, std::vector<std::string>{});
}

// The test holds the lock as a running program would, then starts the host on the same folder
// under three spellings: the plain path, one through a link and one with a dot-dot part.
TEST_F(Host, AFolderHeldByARunningProgramIsRefusedHoweverItIsSpelled) {
  fs::create_directories(data_);
  // The link points to the folder that contains it, so link/data is the data folder itself.
  fs::create_symlink(dir_.path(), dir_ / "link");
  // As a running program holds it, with no runtime folder in the environment.
  auto held = InstanceLock::acquire(data_ / "run", fs::weakly_canonical(data_).string());
  ASSERT_TRUE(held && held->held());
  for (const fs::path& spelled : {data_, dir_ / "link" / "data", dir_ / "home" / ".." / "data"}) {
    HostRun r = run_host({"--data-dir", spelled.string()}, R"({"id": 1, "cmd": "change_seq"})",
                         {"HOME=" + (dir_ / "home").string()});
    EXPECT_EQ(r.exit_code, 1) << spelled;
    EXPECT_EQ(r.out, "") << spelled;
    // The message names the resolved path for each spelling, not the one that was typed.
    EXPECT_EQ(r.err, "[moraine-host] refused: the data folder " + fs::weakly_canonical(data_).string() +
                         " is in use by a running Moraine\n")
        << spelled;
  }
  // The three refused starts have not begun a vault in the held folder.
  EXPECT_FALSE(fs::exists(data_ / "vault"));
  held->release();
  // The same folder works once the lock is released, so the lock alone was the reason for the
  // refusals.
  EXPECT_EQ(only_reply(run(R"({"id": 1, "cmd": "change_seq"})"))["ok"], 0);
}

TEST_F(Host, TheDataFolderIsResolvedOnceSoEverythingLiesTogether) {
  // R/x is a link to R/deep/x: R/x/../data is R/deep/data for the system, not R/data.
  fs::create_directories(dir_ / "deep" / "x");
  // The folder deep/x is made first because the system has to follow the link to it before it can
  // take the step up.
  fs::create_symlink(dir_ / "deep" / "x", dir_ / "x");
  HostRun r = run_host({"--data-dir", (dir_ / "x" / ".." / "data").string()},
                       R"({"id": 1, "cmd": "backup_create"})"
                       "\n"
                       R"({"id": 2, "cmd": "export_markdown"})",
                       {"HOME=" + (dir_ / "home").string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const fs::path data = fs::weakly_canonical(dir_ / "deep" / "data");
  for (const char* part : {"vault/moraine.db", "config/device.json", "backups", "exports"})
    EXPECT_TRUE(fs::exists(data / part)) << part;
  // This folder would appear if some part of the program shortened x/.. as text instead of asking
  // the system.
  EXPECT_FALSE(fs::exists(dir_ / "data"));
  // Both replies are paths, and they must begin with the resolved folder, so what the user is told
  // agrees with where the files lie.
  for (Json& line : lines_of(r.out)) EXPECT_TRUE(line["ok"].get<std::string>().starts_with(data.string())) << line;
}

// Needs no fixture, since no folder is involved. With no arguments and an empty environment the
// host prints its usage and ends with 2 instead of choosing a data folder by itself.
TEST(HostCommandLine, WithoutADataFolderNothingRuns) {
  HostRun r = run_host({}, "", {});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "usage: moraine-host --data-dir DIR [--tutorial]\n");
}

}  // namespace
}  // namespace mor::app
