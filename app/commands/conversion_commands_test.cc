// The start, stop and resume commands on the test's thread, with a gateway
// whose providers are the real clients and whose runs the test registers by
// hand: what the gateway's refusals leave behind (stopped, not_started, the
// answers kept), the refusals of a resume, and a stop that reaches a run only
// through its cancel channel. No request leaves the computer: every start
// here is refused before one could be sent.
#include <gtest/gtest.h>

#include "ai/gateway/gateway_runs.h"
#include "ai/gateway/provider_clients.h"
#include "ai/testing/memory_key_store.h"
#include "app/commands/ai_command_guard.h"
#include "app/commands/command_table_test.h"
#include "core/services/conversion/generation_json.h"
#include "core/services/conversion/start_conversion.h"
#include "core/services/ai/ai_destinations.h"
#include "core/services/contexts/context_operations.h"
#include "core/services/thoughts/thought_operations.h"
#include "core/services/vault_operations.h"
#include "core/changes/change_feed.h"
#include "core/vault/read_tx.h"

namespace mor::app {
namespace {

// The gateway's two refusals as the commands reply them. The tests parse them before comparing, so
// the order of the keys doesn't matter.
constexpr const char* kClosed = R"({"code":"ai_closing","message":"the app is closing"})";
constexpr const char* kNoKey = R"({"code":"ai_key_missing","message":"there is no key saved for this connection"})";

// Sets up two contexts with one thought each, both allowed to go to both connections. A test
// therefore begins with no open question, and withdraws a permission when it needs one. The
// missing key of the cloud connection is what ends its starts and resumes at the gateway, after
// the vault has recorded them.
class ConversionCommands : public CommandTableTest {
 protected:
  void SetUp() override {
    CommandTableTest::SetUp();
    auto state = states_->app_state();
    state->settings_path = dir_ / "config" / "device.json";
    // LM Studio needs no key; the cloud connection has none saved.
    state->settings.ai.connections = {{"lm", "lm_studio", "Workbench", "http://localhost:1234/v1", "", "model-a"},
                                      {"cloud", "anthropic", "Cloud", "", "", "model-b"}};
    // The gateway needs its clients, key store and vault before a command uses it. The key store
    // is left empty, which is what produces kNoKey.
    gateway_->providers = ai::make_provider_clients(std::nullopt);
    gateway_->key_store = std::make_shared<ai::testing::MemoryKeyStore>();
    gateway_->vault = vault_;
    states_->manage_gateway(gateway_);

    // Most tests convert this context. Its thought's id is kept so that a test can delete it later
    // and make a resume impossible.
    origin_ = context("Rope bridge");
    plank_ = thought(origin_, "Which planks carry the weight?");
    further_ = context("Cable car");
    thought(further_, "The cable needs a second anchor");
  }
  // Creates a context, turns AI on for it and saves a permission for each connection. Without
  // these steps a start would meet questions or refusals other than the ones the tests are about.
  std::string context(const std::string& title) {
    auto made = create_context(vault_, NewContext{.title = title});
    EXPECT_TRUE(made) << made.error().display();
    EXPECT_TRUE(set_context_ai_enabled(vault_, made->id, true));
    const GrantTarget targets[] = {GrantTarget{"lm", "lm_studio", "http://localhost:1234", Reach::ThisComputer,
                                               Reach::ThisComputer},
                               GrantTarget{"cloud", "anthropic", "https://api.anthropic.com", Reach::Remote,
                                               Reach::Remote}};
    for (const GrantTarget& target : targets) {
      auto grant = allow_destination(vault_, made->id, target, false);
      EXPECT_TRUE(grant) << grant.error().display();
      // The key is the context's id followed directly by the connection's, as in further_ +
      // "cloud". Tests look a permission up this way to withdraw it.
      grants_[made->id + target.connection_id] = grant ? grant->id : "";
    }
    return made->id;
  }
  std::string thought(const std::string& context_id, const std::string& body) {
    auto added = add_entry(vault_, NewEntry{.context_id = context_id, .body = body});
    EXPECT_TRUE(added) << added.error().display();
    return added ? added->id : "";
  }
  // Runs a command and gives its reply as Json, whose objects keep their keys sorted, so replies
  // compare by content. A refusal comes back the same way as a success, as an object or a plain
  // string; only `ok` tells the two apart. The reply must hold JSON, or std::get throws.
  Json run(const std::string& name, const Json& args, bool* ok = nullptr) {
    auto reply = call(name, args.dump().c_str());
    if (ok) *ok = reply.ok;
    return Json::parse(std::get<OrderedJson>(reply.value).dump());
  }
  Json start(const std::string& connection, const Json& extra = Json::object(), bool* ok = nullptr) {
    Json options = {{"context_id", origin_}};
    // Keys in `extra` are added to context_id, and replace it if they name it too.
    options.update(extra);
    return run("ai_conversion_start", {{"options", options}, {"connection_id", connection}}, ok);
  }
  Json get(const std::string& id) { return run("ai_conversion_get", {{"id", id}}); }
  // The only conversion there is.
  std::string only_conversion() {
    Json list = run("ai_conversion_list", {{"all", true}});
    EXPECT_EQ(list.size(), 1U) << list.dump();
    // The size check above doesn't end the test, so an empty list must not be indexed here.
    return list.empty() ? "" : list[0]["id"].get<std::string>();
  }
  // One string for each recorded answer, "context decision reason", in the order they were
  // written. An empty result means that no answer was recorded for this conversion.
  std::vector<std::string> approvals(const std::string& id) {
    auto rows = with_read_tx(*vault_.shared, [&](sql::Connection& conn) -> Result<std::vector<std::string>> {
      MOR_ASSIGN(auto stmt, conn.cached("SELECT context_id || ' ' || decision || ' ' || reason FROM "
                                        "exploration_generation_approvals WHERE generation_id = ?1 ORDER BY rowid"));
      stmt.bind(1, id);
      std::vector<std::string> out;
      for (;;) {
        MOR_ASSIGN(bool row, stmt.step());
        // A false step is the normal end of the rows; a failing one has already left through
        // MOR_ASSIGN.
        if (!row) return out;
        MOR_ASSIGN(auto text, stmt.text(0));
        out.push_back(std::move(text));
      }
    });
    EXPECT_TRUE(rows) << rows.error().display();
    return rows ? *rows : std::vector<std::string>{};
  }

  std::shared_ptr<ai::Gateway> gateway_ = std::make_shared<ai::Gateway>();
  std::map<std::string, std::string> grants_;
  std::string origin_, plank_, further_;
};

TEST_F(ConversionCommands, AStartTheGatewayRefusesIsLeftStoppedAsNotStarted) {
  struct Row {
    const char* connection;
    bool closing;
    const char* error;
  };
  // The third row has both causes at once and expects kClosed: a closing gateway is reported ahead
  // of the missing key. The local connection with an open gateway is left out, since neither
  // refusal would stop it.
  const Row rows[] = {{"lm", true, kClosed}, {"cloud", false, kNoKey}, {"cloud", true, kClosed}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.connection) + (row.closing ? " closing" : ""));
    {
      // The block releases the lock before the start below runs.
      std::lock_guard lock(gateway_->registry_mutex);
      gateway_->closing = row.closing;
    }
    // Conversions of earlier rows stay in the vault, so each row is checked against the count
    // before it: 0 grows to 1, then 1 to 2, then 2 to 3.
    const size_t before = run("ai_conversion_list", {{"all", true}}).size();
    bool ok = true;
    Json refused = start(row.connection, Json::object(), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(refused.dump(), Json::parse(row.error).dump());
    Json list = run("ai_conversion_list", Json::object());
    ASSERT_EQ(list.size(), before + 1);
    Json view = get(list[0]["id"]);
    EXPECT_EQ(view["status"], "stopped");
    EXPECT_EQ(view["stop_reason"], "not_started");
    // Nothing was lost by the refusal: the user can resume this conversion later instead of
    // starting over.
    EXPECT_EQ(view["resumable"], true);
  }
}

TEST_F(ConversionCommands, AStartIsRefusedUntilEveryQuestionIsAnswered) {
  // The further context's saved permission no longer covers the connection.
  ASSERT_TRUE(withdraw_destination(vault_, grants_[further_ + "cloud"]));
  // Taken after the permission was withdrawn, so that write isn't counted.
  const int64_t before = change_seq(*vault_.shared).value();
  bool ok = true;
  Json refused = start("cloud", {{"extra_contexts", {further_}}}, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(refused, Json({{"code", "invalid"},
                           {"message", "invalid input: answer every question about other contexts first"}}));
  // A second kind of refusal: permission is there, but the context has no thoughts to send.
  // Creating it does write to the vault, which is why the change number grows below although no
  // start succeeds.
  const std::string empty = context("Empty shelf");
  refused = run("ai_conversion_start", {{"options", {{"context_id", empty}}}, {"connection_id", "cloud"}}, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(refused, Json({{"code", "invalid"}, {"message", "invalid input: this context has nothing to convert yet"}}));
  // Both refusals came from the vault's side, before a conversion was recorded. A refusal by the
  // gateway would have left a stopped one in this list.
  EXPECT_EQ(run("ai_conversion_list", {{"all", true}}), Json::array());
  EXPECT_GT(change_seq(*vault_.shared).value(), before) << "only the new context wrote";

  // A declined answer counts as an answer; its row keeps what the user was shown, keys sorted.
  const Json options = {{"context_id", origin_},
                        {"extra_contexts", {further_}},
                        {"answers", Json::array({Json::array({further_, "declined"})})}};
  // The preview asks the question with the same options the start will get, so its chars and items
  // are the figures the recorded answer must repeat.
  Json shown = run("ai_conversion_preview", {{"options", options}, {"connection_id", "cloud"}})["questions"][0];
  // The declined answer lets the start past the questions, and the missing key then stops it at
  // the gateway. By that time the conversion and its answer are already in the vault, where the
  // next checks read them.
  start("cloud", options, &ok);
  EXPECT_FALSE(ok) << "no key";
  const std::string id = only_conversion();
  EXPECT_EQ(approvals(id), std::vector<std::string>{further_ + " declined {\"chars\":" + shown["chars"].dump() +
                                                    ",\"items\":" + shown["items"].dump() + ",\"notebooks\":[]}"});
  // "The cable needs a second anchor" is 31 characters long, so a larger figure shows that more
  // than the body of the thought was counted.
  EXPECT_GT(shown["chars"].get<int>(), 31) << "the thought and the context's own fields";
  Json view = get(id);
  // Declining doesn't remove the context from the conversion: it stays listed after the origin,
  // marked as declined.
  ASSERT_EQ(view["contexts"].size(), 2U);
  EXPECT_EQ(view["contexts"][1]["standing"], "declined");
}

TEST_F(ConversionCommands, AResumeRecordsItsAnswersEvenWhenTheRunCannotStart) {
  bool ok = true;
  // The permission for the further context still stands at this point, so the start asks nothing
  // and records no answer. Only the missing key stops it.
  start("cloud", {{"extra_contexts", {further_}}}, &ok);
  EXPECT_FALSE(ok);
  const std::string id = only_conversion();
  // Withdrawn after the start: a resume checks permissions afresh and now has one question, about
  // this context alone.
  ASSERT_TRUE(withdraw_destination(vault_, grants_[further_ + "cloud"]));
  Json questions = run("ai_conversion_resume_questions", {{"id", id}});
  ASSERT_EQ(questions.size(), 1U) << questions.dump();
  EXPECT_EQ(questions[0]["title"], "Cable car");

  struct Refusal {
    Json answers;
    std::string message;
  };
  // In turn: no answer at all, an answer about a context nobody asked about, which doesn't count,
  // and the same context declined and then allowed. The last is refused for its declined answer,
  // and the later allowed_once doesn't rescue it.
  const std::vector<Refusal> refusals = {
      {Json::array(), "invalid input: answer the question about “Cable car” first"},
      {Json::array({{{"context_id", "someone-else"}, {"answer", "allowed_once"}}}),
       "invalid input: answer the question about “Cable car” first"},
      {Json::array({Json::array({further_, "declined"}), Json::array({further_, "allowed_once"})}),
       "invalid input: material from “Cable car” may already be in what was condensed: to leave it out, start a new "
       "conversion"},
  };
  // Holds the time of the last change, not a rev. It has to stay the same through every refusal
  // below.
  const int64_t rev = get(id)["updated_at"];
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.answers.dump());
    Json refused = run("ai_conversion_resume", {{"id", id}, {"answers", r.answers}}, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(refused, Json({{"code", "invalid"}, {"message", r.message}}));
    // A refused resume must be refused whole: no answer is kept, and the conversion isn't touched.
    EXPECT_EQ(approvals(id), std::vector<std::string>{});
    EXPECT_EQ(get(id)["updated_at"], rev);
  }
  // Three elements where two belong. This is refused while the arguments are read, so the reply is
  // a plain string and the conversion is never looked up.
  Json malformed = run("ai_conversion_resume", {{"id", id}, {"answers", Json::array({Json::array({further_, "allowed_once", "twice"})})}}, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(malformed, "invalid args `answers` for command `ai_conversion_resume`: answer 1: invalid length 3, "
                       "expected 2 elements");

  // Allowed once: recorded and set running, then stopped again for the missing key.
  Json refused = run("ai_conversion_resume", {{"id", id}, {"answers", Json::array({Json::array({further_, "allowed_once"})})}}, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(refused.dump(), Json::parse(kNoKey).dump());
  // The answer outlives the gateway's refusal because it was recorded before the gateway was
  // asked. Its reason is marked as resumed and has no chars or items, unlike one recorded at a
  // start.
  EXPECT_EQ(approvals(id),
            std::vector<std::string>{further_ + " allowed_once {\"notebooks\":[],\"resumed\":true}"});
  Json view = get(id);
  // Resuming set the conversion running; the refusal has to set it back, or it would stay running
  // with no run behind it.
  EXPECT_EQ(view["status"], "stopped");
  EXPECT_EQ(view["stop_reason"], "not_started");

  // A thought it read is gone: no resume.
  ASSERT_TRUE(delete_entry(vault_, plank_));
  refused = run("ai_conversion_resume", {{"id", id}, {"answers", Json::array({Json::array({further_, "allowed_once"})})}}, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(refused["message"], "invalid input: thoughts or notes this conversion reads were deleted or moved since: "
                                "start a new conversion");
  // Still the one answer from before: the resume just refused added none.
  EXPECT_EQ(approvals(id).size(), 1U);
}

TEST_F(ConversionCommands, AStopReachesARegisteredRunOnlyThroughItsChannel) {
  bool ok = true;
  // This start is refused for the missing key and serves only to leave a stored conversion, which
  // the test then registers as if it were running.
  start("cloud", Json::object(), &ok);
  const std::string id = only_conversion();
  // Registered as the gateway registers a run; the run itself would end the conversion.
  ai::CancelChannel channel = ai::make_cancel_channel();
  {
    // Must be released before the stop is called, because cancel_registered_run takes the same
    // mutex on this thread.
    std::lock_guard lock(gateway_->registry_mutex);
    gateway_->runs.emplace(id, ai::RunEntry{{}, channel.sender});
  }
  // With a run registered, the stop only sends its reason and then reads the conversion back, so
  // its reply must equal this view exactly.
  const Json before = get(id);
  Json reply = run("ai_conversion_stop", {{"id", id}}, &ok);
  EXPECT_TRUE(ok) << reply.dump();
  EXPECT_EQ(channel.receiver.reason(), "cancelled");
  EXPECT_EQ(reply, before) << "the vault is the run's to change";
  channel.sender->send("quit");
  run("ai_conversion_stop", {{"id", id}}, &ok);
  EXPECT_EQ(channel.receiver.reason(), "cancelled") << "the first reason stays";
  {
    // With the entry gone, the next stop finds no run and goes to stop_conversion instead of the
    // channel.
    std::lock_guard lock(gateway_->registry_mutex);
    gateway_->runs.clear();
  }
  // The earlier reason, not_started, is kept and isn't overwritten with cancelled.
  EXPECT_EQ(run("ai_conversion_stop", {{"id", id}}), before) << "a stopped conversion stays as it is";

  // A running conversion without a run is stopped at once.
  auto destination = ai::find_connection_destination(guarded_ai_settings(*states_->app_state()), std::nullopt, "cloud");
  ASSERT_TRUE(destination);
  // Filled in by hand and passed straight to start_conversion, without the command. The hand-over
  // to the gateway is skipped that way, which leaves a conversion that is running in the vault but
  // has no registered run.
  ConnectionLimits limits{.options = {.context_id = origin_},
                          .model = "model-b",
                          .budget_tokens = 3000,
                          .output_tokens = 1000,
                          .destination = *destination};
  auto running = start_conversion(vault_, limits);
  ASSERT_TRUE(running) << running.error().display();
  auto fresh = get_conversion(*vault_.shared, running->id);
  ASSERT_TRUE(fresh) << fresh.error().display();
  EXPECT_EQ(generation_view_json(*running), generation_view_json(*fresh)) << "the start's view is the row it wrote";
  // No run is registered for this id, so the command itself changes the vault, and the reply
  // already shows the result.
  Json stopped = run("ai_conversion_stop", {{"id", running->id}}, &ok);
  EXPECT_TRUE(ok) << stopped.dump();
  EXPECT_EQ(stopped["status"], "stopped");
  EXPECT_EQ(stopped["stop_reason"], "cancelled");
  EXPECT_EQ(run("ai_conversion_stop", {{"id", running->id}}), stopped);
  // An unknown id has no run either, so it reaches stop_conversion, and the refusal comes from
  // there.
  Json missing = run("ai_conversion_stop", {{"id", "nobody"}}, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(missing, Json({{"code", "not_found"}, {"message", "not found: conversion nobody"}}));
}

TEST_F(ConversionCommands, EveryConversionCommandIsForTheMainWindowOnly) {
  const int64_t before = change_seq(*vault_.shared).value();
  for (const char* name :
       {"ai_conversion_preview", "ai_conversion_start", "ai_conversion_stop", "ai_conversion_resume_questions",
        "ai_conversion_resume", "ai_conversion_list", "ai_conversion_discard", "ai_conversion_approve",
        "ai_conversion_draft_title", "ai_conversion_draft_edit"}) {
    const CommandBody* body = table_.find(name);
    // Ends the test on an unknown name, since the body is dereferenced below.
    ASSERT_NE(body, nullptr) << name;
    // Called from a window named "capture" and without arguments. Because the window is checked
    // before any argument is read, the reply must be ai_not_here and not a complaint about a
    // missing key. A new conversion command belongs in this list and has to keep that order.
    CommandCall c{name, Json::object(), "capture", states_};
    CommandReply reply = run_command(*body, c);
    EXPECT_FALSE(reply.ok) << name;
    EXPECT_EQ(dump(reply), R"({"code":"ai_not_here","message":"AI can only be used from the main window"})") << name;
  }
  EXPECT_EQ(change_seq(*vault_.shared).value(), before);
}

}  // namespace
}  // namespace mor::app
