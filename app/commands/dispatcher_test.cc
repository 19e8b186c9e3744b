/*
 * Exercises the dispatcher with the full command table and with a small one made by hand. Tests on
 * the fixture send calls through a pool of four threads and block until the reply arrives, so they
 * read like direct calls although the body runs elsewhere. The managed state starts empty and a
 * test opens a vault when it needs one, which lets the not-ready answers be checked too. Some
 * tests build a command context directly, without the pool, and one checks how core errors are
 * written as JSON.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

#include "app/commands/dispatcher.h"
#include "app/state/app_state.h"
#include "core/testing/temp_dir.h"

namespace mor::app {
namespace {

// Runs one call through a dispatcher and waits for its reply.
class Calls : public ::testing::Test {
 protected:
  // Members are initialized in the order they are declared, not as listed here: the pool and the
  // table both exist before the dispatcher takes them.
  Calls() : table_(std::make_shared<CommandTable>(build_command_table())), dispatcher_(table_, pool_) {}

  std::optional<CommandReply> call(std::string name, CommandPayload args = Json::object(), std::string window = "main") {
    std::promise<CommandReply> done;
    auto future = done.get_future();
    CommandCall c{std::move(name), std::move(args), std::move(window), states_,
                  [&done](CommandReply r) { done.set_value(std::move(r)); }};
    // An unknown name posts no task, so nothing would ever fulfil the promise and get() below
    // would block forever.
    if (!dispatcher_.dispatch_command(std::move(c))) return std::nullopt;
    return future.get();
  }
  static std::string text_of(const CommandReply& r) {
    // A JSON string is returned bare, without quotes, and other JSON is dumped. A reply that holds
    // another alternative makes std::get throw.
    const auto& v = std::get<OrderedJson>(r.value);
    return v.is_string() ? v.get<std::string>() : v.dump();
  }
  void open_state() {
    auto state = std::make_shared<AppState>();
    state->vault = *open_vault(dir_ / "vault", "dev");
    // The state is handed over only after its vault is set, so a command cannot find it half
    // built.
    states_->manage(state);
  }

  // Declared first and so destroyed last: the state is released and the pool's threads are joined
  // before the directory object goes.
  testing::TempDir dir_;
  asio::thread_pool pool_{4};
  std::shared_ptr<ManagedStates> states_ = std::make_shared<ManagedStates>();
  std::shared_ptr<CommandTable> table_;
  Dispatcher dispatcher_;
};

TEST_F(Calls, NamesMatchWholeAndExactly) {
  open_state();
  // Differences in case, outer spaces, a shorter name, a longer one and the empty name each miss.
  for (std::string name : {"Change_seq", "change_seq ", " change_seq", "", "change", "change_seqs"})
    EXPECT_FALSE(call(name)) << "'" << name << "'";
  EXPECT_EQ(command_not_found_text("Change_seq"), "Command Change_seq not found");
  auto ok = call("change_seq");
  ASSERT_TRUE(ok);
  EXPECT_TRUE(ok->ok);
  EXPECT_EQ(std::get<OrderedJson>(ok->value), 0);
}

TEST_F(Calls, ArgumentRefusalsNameTheKeyNeverTheValue) {
  open_state();
  struct Case {
    CommandPayload args;
    std::string text;
  };
  // For a required argument null counts as a value of the wrong type, not as absent.
  // 18446744073709551615 is above the signed maximum of 9223372036854775807 and is refused instead
  // of wrapping to -1. An array payload has no keys, so it reads as a missing key.
  const Case cases[] = {
      {Json::object(), "invalid args `after` for command `changes_since`: command changes_since missing required key after"},
      {Json::parse(R"({"after": "sk-secret-key"})"),
       "invalid args `after` for command `changes_since`: invalid type, expected a signed 64-bit integer"},
      {Json::parse(R"({"after": 1.5})"),
       "invalid args `after` for command `changes_since`: invalid type, expected a signed 64-bit integer"},
      {Json::parse(R"({"after": 18446744073709551615})"),
       "invalid args `after` for command `changes_since`: invalid type, expected a signed 64-bit integer"},
      {Json::parse(R"({"after": null})"),
       "invalid args `after` for command `changes_since`: invalid type, expected a signed 64-bit integer"},
      {RawBytes{"\x01\x02"},
       "invalid args `after` for command `changes_since`: command changes_since expected a value for key after but "
       "the IPC call used a bytes payload"},
      {Json::array(), "invalid args `after` for command `changes_since`: command changes_since missing required key after"},
  };
  for (const auto& c : cases) {
    auto r = call("changes_since", c.args);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->ok);
    EXPECT_EQ(text_of(*r), c.text);
    // Holds the rule apart from the exact wording: if the expected texts are changed, the value
    // sent must still not appear in them.
    EXPECT_EQ(text_of(*r).find("sk-secret"), std::string::npos);
  }
  // A key the command does not read is ignored. With no changes logged, seq is 0 while first_seq
  // is already 1.
  auto extra = call("changes_since", Json::parse(R"({"after": 0, "unused": [1, 2]})"));
  ASSERT_TRUE(extra && extra->ok);
  EXPECT_EQ(std::get<OrderedJson>(extra->value).dump(), R"({"seq":0,"first_seq":1,"events":[],"overflow":false})");
}

TEST_F(Calls, OptionalArgumentsTreatNullAsAbsent) {
  // Reading arguments needs only the name and the payload, so window, state and reply are left
  // out.
  CommandCall call_with_null{"x", Json::parse(R"({"limit": null, "kind": "fact", "n": 3})")};
  CommandContext ctx(call_with_null);
  // The result has two layers: the outer one says whether the argument was acceptable, the inner
  // one whether it was given. Null and a missing key both succeed with an empty inner value, while
  // a wrong type fails the outer one.
  auto limit = ctx.optional<int64_t>("limit");
  ASSERT_TRUE(limit);
  EXPECT_FALSE(limit->has_value());
  EXPECT_FALSE(ctx.optional<int64_t>("missing")->has_value());
  EXPECT_EQ(**ctx.optional<int64_t>("n"), 3);
  auto wrong = ctx.optional<int64_t>("kind");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().get<std::string>(), "invalid args `kind` for command `x`: invalid type, expected a signed 64-bit integer");
  auto list = ctx.optional<std::vector<std::string>>("n");
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().get<std::string>(), "invalid args `n` for command `x`: invalid type, expected a sequence");
}

TEST_F(Calls, ACallBeforeTheStateExistsFailsAndALaterOneSucceeds) {
  auto early = call("vault_info");
  // The name is known, so the call is dispatched and answered with a failure, unlike an unknown
  // name, which gets no reply.
  ASSERT_TRUE(early);
  EXPECT_FALSE(early->ok);
  EXPECT_EQ(text_of(*early), "`state` of command `vault_info` is not ready yet; try again");
  open_state();
  // The same states_ object is used again: the state is looked up when the command runs, so adding
  // it later is enough.
  auto later = call("vault_info");
  ASSERT_TRUE(later);
  EXPECT_TRUE(later->ok);
  EXPECT_EQ(std::get<OrderedJson>(later->value)["schema_version"], 27);
}

TEST_F(Calls, TheMainWindowGuardChecksTheLabelFirst) {
  // No vault is open during this loop, so receiving the window message and not the vault message
  // shows that the label is checked first. The match is exact: "Main" and "main2" are refused.
  for (std::string window : {"capture", "Main", "main2", ""}) {
    CommandCall c{"proposal_list", Json::object(), window, states_};
    auto refused = CommandContext(c).require_main_window(kProposalsMainWindowOnly);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().dump(),
              R"({"code":"proposal_not_here","message":"proposals can only be managed from the main window"})");
  }
  // With the right label the second check is reached, and its refusal is a plain string without a
  // code.
  CommandCall from_main{"proposal_list", Json::object(), "main", states_};
  auto missing = CommandContext(from_main).require_main_window(kProposalsMainWindowOnly);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), OrderedJson("the vault is not open"));
  open_state();
  EXPECT_TRUE(CommandContext(from_main).require_main_window(kProposalsMainWindowOnly));
}

TEST(CommandErrors, EveryCoreErrorHasItsCode) {
  struct Case {
    CoreError error;
    std::string json;
  };
  // The codes do not simply repeat the constructor names: ai_not_allowed gives
  // ai_destination_not_allowed, db gives database and json gives serialization. The number passed
  // to db does not appear in the reply.
  const Case cases[] = {
      {CoreError::not_found("entry e"), R"({"code":"not_found","message":"not found: entry e"})"},
      {CoreError::invalid("x"), R"({"code":"invalid","message":"invalid input: x"})"},
      {CoreError::conflict("T"), R"({"code":"conflict","message":"conflict: T"})"},
      {CoreError::ai_unavailable("x"), R"({"code":"ai_unavailable","message":"AI is not available: x"})"},
      {CoreError::ai_not_allowed("x"), R"({"code":"ai_destination_not_allowed","message":"not allowed: x"})"},
      {CoreError::corrupt("x"), R"({"code":"corrupt","message":"damaged: x"})"},
      {CoreError::vault_too_new(28, 27),
       R"({"code":"vault_too_new","message":"this vault was created by a newer version of Moraine (it uses database )"
       R"(version 28; this app understands up to version 27). Update the app to open it. Your data has not been changed."})"},
      {CoreError::db(1, "disk I/O error"), R"({"code":"database","message":"database error: disk I/O error"})"},
      {CoreError::io(std::make_error_code(std::errc::no_space_on_device)),
       R"({"code":"io","message":"io error: No space left on device"})"},
      {CoreError::json("bad"), R"({"code":"serialization","message":"serialization error: bad"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(command_error_to_value(core_error_to_command_error(c.error)).dump(), c.json);
}

TEST(DispatcherConcurrency, ASlowCallDoesNotHoldBackOthers) {
  auto table = std::make_shared<CommandTable>();
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  table->add("slow", [&](const CommandContext&) -> Outcome {
    std::unique_lock lock(m);
    // Keeps this call unfinished on its pool thread until the test sets release. The predicate
    // makes the order harmless: if release is already true, the wait returns at once.
    cv.wait(lock, [&] { return release; });
    return OrderedJson("slow");
  });
  table->add("fast", [](const CommandContext&) -> Outcome { return OrderedJson("fast"); });
  asio::thread_pool pool(4);
  Dispatcher d(table, pool);
  std::vector<std::string> order;
  std::mutex order_mutex;
  std::promise<void> both;
  // Replies arrive on pool threads, so the list needs its own lock. The second reply fulfils the
  // promise, which may be set only once.
  auto record = [&](CommandReply r) {
    std::lock_guard lock(order_mutex);
    order.push_back(std::get<OrderedJson>(r.value).get<std::string>());
    if (order.size() == 2) both.set_value();
  };
  // Neither body reads the state, so a null one will do.
  ASSERT_TRUE(d.dispatch_command({"slow", Json::object(), "main", nullptr, record}));
  std::promise<void> fast_done;
  // Recording comes before the signal, so "fast" is already in the list when the wait below
  // returns.
  ASSERT_TRUE(d.dispatch_command({"fast", Json::object(), "main", nullptr, [&](CommandReply r) {
                                    record(std::move(r));
                                    fast_done.set_value();
                                  }}));
  // Slow is released only after this wait, which makes the order certain and not a race. If a
  // waiting call held back the others, the test would hang here.
  fast_done.get_future().wait();
  {
    // The flag changes under the mutex, so the change cannot slip in between slow's test of it and
    // its sleep.
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  both.get_future().wait();
  EXPECT_EQ(order, (std::vector<std::string>{"fast", "slow"}));
}

}  // namespace
}  // namespace mor::app

namespace mor::app {
namespace {

TEST_F(Calls, EntityTypeArgumentsTakeTheSevenWordsOnly) {
  open_state();
  // No checkpoint k1 was made, yet the call succeeds with an empty list: what counts is that the
  // word is accepted.
  auto listed = call("revision_list", Json::parse(R"({"entity_type": "checkpoint", "id": "k1"})"));
  ASSERT_TRUE(listed && listed->ok);
  EXPECT_EQ(std::get<OrderedJson>(listed->value), OrderedJson::array());
  // These are JSON fragments spliced into the arguments, so the first two carry their own quotes
  // and the others arrive as a number and a null.
  for (const char* word : {R"("Entry")", R"("entries")", "3", "null"}) {
    auto refused = call("trash_restore", Json::parse(std::string(R"({"id": "x", "entity_type": )") + word + "}"));
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->ok);
    EXPECT_EQ(text_of(*refused),
              "invalid args `entity_type` for command `trash_restore`: invalid type, expected one of context, entry, "
              "capture, ref, checkpoint, exploration, exploration_note")
        << word;
  }
  // Ref is one of the accepted words, so it passes the argument check and is refused by the
  // command itself, with a code.
  auto ref = call("trash_restore", Json::parse(R"({"entity_type": "ref", "id": "r1"})"));
  ASSERT_TRUE(ref);
  EXPECT_EQ(std::get<OrderedJson>(ref->value).dump(),
            R"({"code":"invalid","message":"invalid input: ref cannot be restored from trash"})");
  // With nothing deleted in the context, the call succeeds with null and gives no not_found error.
  auto none = call("entry_latest_deletion", Json::parse(R"({"context_id": "c1"})"));
  ASSERT_TRUE(none && none->ok);
  EXPECT_EQ(std::get<OrderedJson>(none->value), nullptr);
}

}  // namespace
}  // namespace mor::app
