/*
 * Checks the host's text protocol and its command line by calling their functions directly,
 * without starting the program. Input lines go through read_host_line, which gives a call or an
 * error with the id it could still name, and replies are compared as exact text. One test runs the
 * real setup on a temporary folder to see a commit come out as an event line. The last tests cover
 * the arguments, good and bad.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/host/host_args.h"
#include "app/host/host_output.h"
#include "app/host/host_request.h"
#include "app/setup/setup_core.h"
#include "core/testing/temp_dir.h"
#include "core/vault/write_tx.h"

namespace mor::app {
namespace {

TEST(HostLines, ACallTakesItsWindowFromTheTransportField) {
  // A `window` inside `args` belongs to the command and is passed on untouched; only the one
  // beside `cmd` picks the window, which is "main" when left out.
  auto call = read_host_line(R"({"id": 7, "cmd": "vault_info", "args": {"window": "capture"}})");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->id, 7);
  EXPECT_EQ(call->name, "vault_info");
  EXPECT_EQ(call->window, "main");
  EXPECT_EQ(std::get<Json>(call->args), Json::parse(R"({"window": "capture"})"));

  auto capture = read_host_line(R"({"id": "a", "cmd": "x", "window": "capture"})");
  ASSERT_TRUE(capture);
  EXPECT_EQ(capture->window, "capture");
  // A call without `args` gets an empty object, not null.
  EXPECT_EQ(std::get<Json>(capture->args), Json::object());

  auto bytes = read_host_line(R"({"id": null, "cmd": "blob_put", "bytes_b64": "AP/+"})");
  ASSERT_TRUE(bytes);
  // The length is given because the first byte is zero, which would otherwise end the text at
  // once.
  EXPECT_EQ(std::get<RawBytes>(bytes->args).bytes, std::string("\0\xff\xfe", 3));
}

TEST(HostLines, UnreadableLinesNameTheProblemInOurOwnWordsAndKeepTheirId) {
  // The brackets are balanced, so depth is the only thing wrong with these lines. They differ in
  // whether the id is read before the nesting starts.
  const std::string deep_args = R"({"id": 9, "cmd": "x", "args": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
  const std::string deep_id = R"({"cmd": "x", "id": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
  struct Case {
    std::string line;
    Json id;
    std::string text;
  };
  // Bytes count from 1, and the one named is where the text stops making sense. In the line with
  // `trailing` the object ends at byte 12 and `tr` could still begin `true`, so the `a` at byte 16
  // is named. A key given twice loses the id, even one that was read before it.
  const Case cases[] = {
      {"not json", nullptr, "the line is not JSON: it goes wrong at byte 2"},
      {"", nullptr, "the line is not JSON: it goes wrong at byte 1"},
      {R"([1, 2])", nullptr, "the line is not a JSON object"},
      {R"("cmd")", nullptr, "the line is not a JSON object"},
      {R"({"id": 3})", 3, "the call has no `cmd` text"},
      {R"({"id": "q", "cmd": 5})", "q", "the call has no `cmd` text"},
      {R"({"cmd": "x"} trailing)", nullptr, "the line is not JSON: it goes wrong at byte 16"},
      {R"({"id": 4, "cmd": "x", "window": 1})", 4, "`window` must be a text"},
      {R"({"id": 5, "cmd": "x", "args": {}, "bytes_b64": ""})", 5, "a call carries `args` or `bytes_b64`, not both"},
      {R"({"id": 6, "cmd": "x", "bytes_b64": "Zg="})", 6, "`bytes_b64` is not base64 text"},
      {R"({"id": 8, "cmd": "x", "bytes_b64": 12})", 8, "`bytes_b64` is not base64 text"},
      {R"({"id": 9, "cmd": "x", "cmd": "y"})", nullptr, "the call names a key twice"},
      // A bad escape after the id: the id is still named.
      {R"({"id": 10, "cmd": "x", "args": {"t": "\q secret"}})", 10, "the line is not JSON: it goes wrong at byte 40"},
      {R"({"id": "s", "cmd": "x", "args": {"t": "\u12"}})", "s", "the line is not JSON: it goes wrong at byte 44"},
      // Before the id, nothing can be named.
      {R"({"cmd": "\q", "id": 11})", nullptr, "the line is not JSON: it goes wrong at byte 11"},
      {deep_args, 9, "the line nests deeper than 512 levels"},
      {deep_id, nullptr, "the line nests deeper than 512 levels"},
      // Ids of other kinds are refused as such, never echoed.
      {R"({"id": 1.5, "cmd": "x"})", nullptr, "the call's `id` must be an integer of at most 64 bits, a text or null"},
      {R"({"id": 18446744073709551616, "cmd": "x"})", nullptr,
       "the call's `id` must be an integer of at most 64 bits, a text or null"},
      {R"({"id": [1], "cmd": "x"})", nullptr, "the call's `id` must be an integer of at most 64 bits, a text or null"},
      {R"({"id": {"a": 1}, "cmd": "x"})", nullptr, "the call's `id` must be an integer of at most 64 bits, a text or null"},
      {R"({"id": true, "cmd": "x"})", nullptr, "the call's `id` must be an integer of at most 64 bits, a text or null"},
      {R"({"id": 2.5, "cmd": "x", "args": {"t": "\q"}})", nullptr, "the line is not JSON: it goes wrong at byte 41"},
  };
  for (const auto& c : cases) {
    auto got = read_host_line(c.line);
    // Only the first 80 bytes are shown, as the nested lines are over 200,000 bytes long.
    ASSERT_FALSE(got) << c.line.substr(0, 80);
    EXPECT_EQ(got.error().id, c.id) << c.line.substr(0, 80);
    EXPECT_EQ(got.error().text, c.text) << c.line.substr(0, 80);
  }
  // Every id of 64 bits, signed or not, is accepted and kept.
  for (const char* id : {"-9223372036854775808", "18446744073709551615", "0"}) {
    auto call = read_host_line(std::string(R"({"cmd": "x", "id": )") + id + "}");
    ASSERT_TRUE(call) << id;
    // Compared as text, so a loss of digits would show: as a double, 18446744073709551615 would
    // not come back the same.
    EXPECT_EQ(dump_compact(call->id), id);
  }
}

TEST(HostLines, RepliesKeepTheIdAndTheRejectionValue) {
  // OrderedJson keeps `b` before `a`; a reply that went through the sorted Json would swap them.
  EXPECT_EQ(reply_line(Json(1), {true, OrderedJson::parse(R"({"b": 1, "a": 2})")}), R"({"id":1,"ok":{"b":1,"a":2}})");
  EXPECT_EQ(reply_line(Json("x"), {false, OrderedJson("the vault is not open")}),
            R"({"id":"x","error":"the vault is not open"})");
  EXPECT_EQ(reply_line(Json(nullptr), {false, OrderedJson::parse(R"({"code":"io","message":"m"})")}),
            R"({"id":null,"error":{"code":"io","message":"m"}})");
  // Raw bytes are answered under `bytes_b64` in place of `ok`, so the page can tell them from a
  // text.
  EXPECT_EQ(reply_line(Json(2), {true, RawBytes{"foo"}}), R"({"id":2,"bytes_b64":"Zm9v"})");
  EXPECT_EQ(error_line(Json(3), "Command x not found"), R"({"id":3,"error":"Command x not found"})");
}

// The sink the host installs, driven by a write of our own.
TEST(HostLines, ACommitBecomesOneChangedEventLine) {
  testing::TempDir dir;
  std::ostringstream text;
  auto out = std::make_shared<HostOutput>(text);
  // Both folders point into the temporary one and every other variable reads as unset, so the
  // tester's own environment cannot change the outcome.
  EnvLookup env = [&dir](const char* name) -> std::optional<std::string> {
    if (std::string_view(name) == "MOR_DATA_DIR") return (dir / "data").string();
    if (std::string_view(name) == "HOME") return (dir / "home").string();
    return std::nullopt;
  };
  auto outcome = run_setup_core({{}, env, changed_event_sink(out), std::make_shared<ManagedStates>()});
  auto* ready = std::get_if<SetupReady>(&outcome);
  ASSERT_TRUE(ready);
  // Setup writes no line of its own, so what appears later comes from the write below.
  EXPECT_EQ(text.str(), "");
  auto wrote = write_tx(ready->state->vault, [](WriteTx& tx) -> Status {
    MOR_TRY(tx.conn.exec("INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) "
                         "VALUES ('c1', 'T', 1, 1, 1)"));
    // The entity and id recorded here are the ones the event line must carry.
    return record_change(tx, "context", "c1", "put", 1);
  });
  ASSERT_TRUE(wrote) << wrote.error().display();
  close_vault(*ready->state->vault.shared);

  const std::string lines = text.str();
  ASSERT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1);
  auto event = Json::parse(lines);
  EXPECT_EQ(event["event"], "mor://changed");
  EXPECT_EQ(event["window"], "main");
  EXPECT_EQ(event["payload"]["events"][0]["id"], "c1");
  EXPECT_EQ(event["payload"]["events"][0]["entity"], "context");
  // Checked as text too, because parsing loses the order of the keys.
  EXPECT_TRUE(lines.starts_with(R"({"event":"mor://changed","window":"main","payload":{"seq":)")) << lines;
}

TEST(HostArgs, TheDataFolderIsRequired) {
  using Args = std::vector<const char*>;
  auto ok = parse_host_args(Args{"--data-dir", "/tmp/x"});
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->data_dir, "/tmp/x");
  EXPECT_FALSE(ok->tutorial);
  // Among these are a folder that is not UTF-8, the `=` form, which is not supported, a switch in
  // the wrong case, and each switch given twice.
  for (const Args& bad : {Args{}, Args{"--data-dir"}, Args{"--data-dir", ""}, Args{"--data-dir", "/tmp/\xff"},
                          Args{"--data-dir=/tmp/x"}, Args{"--data-dir", "/a", "extra"}, Args{"--Data-dir", "/a"},
                          Args{"--tutorial"}, Args{"--data-dir", "/a", "--tutorial", "--tutorial"},
                          Args{"--data-dir", "/a", "--data-dir", "/b"}, Args{"--data-dir", "/a", "--tutorial-reset"}})
    EXPECT_FALSE(parse_host_args(bad)) << bad.size();
}

TEST(HostArgs, TheTutorialSwitchGoesEitherSideOfTheFolder) {
  using Args = std::vector<const char*>;
  // Both orders must give the same result, since the folder is the only argument that takes the
  // next one as its value.
  for (const Args& args : {Args{"--data-dir", "/tmp/x", "--tutorial"}, Args{"--tutorial", "--data-dir", "/tmp/x"}}) {
    auto ok = parse_host_args(args);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->data_dir, "/tmp/x");
    EXPECT_TRUE(ok->tutorial);
  }
}

}  // namespace
}  // namespace mor::app
