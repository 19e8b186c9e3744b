// The gateway's registry of runs, with the conversion's preflight and run
// scripted: what a start refuses, how runs are cancelled and re-checked, and
// how long closing waits for them.
#include "ai/gateway/gateway.h"

#include <gtest/gtest.h>

#include <asio/steady_timer.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>
#include <atomic>
#include <condition_variable>
#include <map>

#include "ai/gateway/gateway_runs.h"
#include "ai/gateway/provider_clients.h"
#include "ai/testing/memory_key_store.h"
#include "core/changes/notify.h"
#include "core/testing/vault_test.h"

namespace mor::ai {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How a scripted run ends: WaitForCancel polls its receiver every 2 ms, EndAfter200ms returns by
// itself, and Hang ignores cancellation until let_go is set. A generation without an entry in
// behaviours gets WaitForCancel.
enum class Behaviour : uint8_t { WaitForCancel, EndAfter200ms, Hang };

// What the scripted conversion was asked and what its runs saw.
struct Script {
  std::mutex mutex;
  // Notified after started and after ended rise, so the fixture can wait on a condition instead of
  // sleeping. A run writes stopped_with before ended, so the second notification covers both.
  std::condition_variable changed;
  std::map<std::string, std::optional<std::string>, std::less<>> verdicts;  // the preflight's reason per generation
  std::map<std::string, Behaviour, std::less<>> behaviours;
  std::atomic<bool> fail_checks{false};
  std::atomic<int> checks{0};
  std::atomic<bool> let_go{false};
  int started = 0;
  std::map<std::string, std::string, std::less<>> stopped_with;  // generation → the reason its run read
  int ended = 0;
};

// Suspends the coroutine on a timer instead of sleeping, which leaves the pool's two threads free
// for other runs.
asio::awaitable<void> pause(std::chrono::milliseconds ms) {
  asio::steady_timer timer(co_await asio::this_coro::executor, ms);
  co_await timer.async_wait(asio::use_awaitable);
}

// Stands in for the conversion. Both parameters are taken by value so that they live in the
// coroutine frame across its suspensions; the RunStart, and the registration in it, goes when the
// frame does.
asio::awaitable<void> scripted_run(std::shared_ptr<Script> script, RunStart start) {
  Behaviour behaviour = Behaviour::WaitForCancel;
  {
    std::lock_guard lock(script->mutex);
    ++script->started;
    auto it = script->behaviours.find(start.generation_id);
    if (it != script->behaviours.end()) behaviour = it->second;
  }
  script->changed.notify_all();
  if (behaviour == Behaviour::EndAfter200ms) co_await pause(200ms);
  while (behaviour == Behaviour::Hang && !script->let_go) co_await pause(5ms);
  while (behaviour == Behaviour::WaitForCancel && !start.cancel.reason()) co_await pause(2ms);
  // Read only once the wait is over, so a Hang run reports what its channel holds after several
  // sends. A run that was not cancelled leaves no entry in stopped_with.
  if (auto reason = start.cancel.reason()) {
    std::lock_guard lock(script->mutex);
    script->stopped_with[start.generation_id] = *reason;
  }
  {
    std::lock_guard lock(script->mutex);
    ++script->ended;
  }
  script->changed.notify_all();
}

// Both steps hold a share of the Script, so it lives as long as a gateway or a run can still reach
// it.
ConversionSteps scripted_steps(const std::shared_ptr<Script>& script) {
  ConversionSteps steps;
  steps.preflight = [script](const Vault&, std::string_view generation_id,
                             const Destination&) -> Result<std::optional<std::string>> {
    // Counted before the scripted failure, so a failing check counts as well. A start runs one
    // check of its own.
    ++script->checks;
    // An error, not a reason: a start passes it on with its own code "database", while a recheck
    // turns it into "check_failed".
    if (script->fail_checks) return fail(CoreError::db(1, "disk I/O error"));
    std::lock_guard lock(script->mutex);
    auto it = script->verdicts.find(generation_id);
    return it == script->verdicts.end() ? std::nullopt : it->second;
  };
  steps.run = [script](RunStart start) { return scripted_run(script, std::move(start)); };
  return steps;
}

// A destination that gets past the provider and key checks even though the key store is empty, so
// a start reaches the preflight. Nothing is sent to the address, because the runs are scripted.
Destination compatible_at(std::string connection_id) {
  return Destination{std::move(connection_id), "openai_compatible", "http://127.0.0.1:9/v1", "http://127.0.0.1:9",
                     false, Reach::ThisComputer};
}

// The events are all updates of the same id "x"; a recheck looks only at the entity and the
// overflow flag.
ChangeBatch batch_of(std::initializer_list<ChangeEntity> entities, bool overflow = false) {
  ChangeBatch batch;
  for (ChangeEntity entity : entities) batch.events.push_back(ChangeEvent{entity, ChangeOp::Updated, "x"});
  batch.overflow = overflow;
  return batch;
}

// Gives each test its own gateway and Script over a real pool of two threads, so runs go on beside
// the test body. Tests steer them through the Script and look at the outcome there or in the
// gateway's registry.
class GatewayTest : public mor::testing::VaultTest {
 protected:
  void SetUp() override {
    VaultTest::SetUp();
    gateway = start_gateway(GatewayParts{pool.get_executor(), make_provider_clients(std::nullopt), vault_, keys, {},
                                         std::nullopt, scripted_steps(script)});
  }
  void TearDown() override {
    // The order matters: let_go frees the hanging runs, closing sends "quit" to those that wait
    // for a cancel, and only then can join return, as it waits for the coroutines to finish. Tests
    // that closed the gateway themselves come through here a second time.
    script->let_go = true;
    close_gateway(*gateway);
    pool.join();
  }

  std::expected<void, GatewayError> start(const std::string& generation, const Destination& to) {
    return start_conversion_run(gateway, generation, to);
  }
  // Expects the start to fail and returns the error as a page would see it. An unexpected success
  // is recorded as a failure and gives an empty CommandError, because error() may not be read when
  // there is a value.
  CommandError refusal(const std::string& generation, const Destination& to) {
    auto started = start(generation, to);
    EXPECT_FALSE(started.has_value());
    return started ? CommandError{} : gateway_error_to_command_error(started.error());
  }
  // A start only hands the coroutine to the pool, so tests wait here until `count` runs have
  // picked up their behaviour before they cancel or re-check them.
  void wait_started(int count) {
    std::unique_lock lock(script->mutex);
    ASSERT_TRUE(script->changed.wait_for(lock, 5s, [&] { return script->started >= count; }));
  }
  // Waits up to 2 s for the run to record its reason. On a timeout it returns none, so the
  // caller's comparison fails instead of blocking the suite.
  std::optional<std::string> stopped_with(const std::string& generation) {
    std::unique_lock lock(script->mutex);
    script->changed.wait_for(lock, 2s, [&] { return script->stopped_with.contains(generation); });
    auto it = script->stopped_with.find(generation);
    return it == script->stopped_with.end() ? std::nullopt : std::optional(it->second);
  }
  // Needs the gateway's own lock, because runs leave the registry from the pool's threads.
  size_t registered() {
    std::lock_guard lock(gateway->registry_mutex);
    return gateway->runs.size();
  }

  // Members are destroyed in reverse order, so the fixture lets go of its gateway before the pool
  // whose executor the gateway was given.
  asio::thread_pool pool{2};
  std::shared_ptr<testing::MemoryKeyStore> keys = std::make_shared<testing::MemoryKeyStore>();
  std::shared_ptr<Script> script = std::make_shared<Script>();
  std::shared_ptr<Gateway> gateway;
};

TEST_F(GatewayTest, StartingAGenerationTwiceLeavesOneRun) {
  ASSERT_TRUE(start("g1", compatible_at("c1")).has_value());
  ASSERT_TRUE(start("g1", compatible_at("c1")).has_value());
  wait_started(1);
  // The expected outcome is that nothing more happens, which gives no event to wait for; a second
  // run would have had time to count itself by now.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(script->started, 1);
  EXPECT_EQ(registered(), 1u);
}

struct RefusalCase {
  const char* name;
  Destination destination;
  CommandError expected;
};

class StartRefusals : public GatewayTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(StartRefusals, RegisterNothing) {
  EXPECT_EQ(refusal("g1", GetParam().destination), GetParam().expected);
  EXPECT_EQ(registered(), 0u);
  EXPECT_EQ(script->started, 0);
}

// The cases get further one by one: an unknown id fails the lookup, a base address ending in /v1
// fails the Anthropic client's own check, and a valid OpenAI destination reaches the key step,
// where the store has no key.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartRefusals,
    ::testing::Values(
        RefusalCase{"an_unknown_provider",
                    Destination{"c1", "someone", "https://x.example", "https://x.example", false, Reach::Remote},
                    {"ai_provider_unsupported", "this version cannot send to the provider 'someone'"}},
        RefusalCase{"another_address_for_anthropic",
                    Destination{"c1", "anthropic", "https://api.anthropic.com/v1", "https://api.anthropic.com", false,
                                Reach::Remote},
                    {"bad_request", "an Anthropic connection goes to https://api.anthropic.com and nowhere else"}},
        RefusalCase{"no_key_for_openai",
                    Destination{"c1", "openai", "https://api.openai.com", "https://api.openai.com", false,
                                Reach::Remote},
                    {"ai_key_missing", "there is no key saved for this connection"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GatewayTest, AReasonFromThePreflightRefusesTheStart) {
  // The reason ends up in the text with spaces for underscores, so "ai_disabled" reads "ai
  // disabled", while the code is ai_unavailable whatever the reason.
  script->verdicts["g1"] = "ai_disabled";
  EXPECT_EQ(refusal("g1", compatible_at("c1")), (CommandError{"ai_unavailable", "AI is not available: ai disabled"}));
  EXPECT_EQ(registered(), 0u);
}

TEST_F(GatewayTest, APreflightThatFailsRefusesTheStartWithItsError) {
  script->fail_checks = true;
  EXPECT_EQ(refusal("g1", compatible_at("c1")).code, "database");
}

TEST_F(GatewayTest, AfterClosingNothingStarts) {
  close_gateway(*gateway);
  EXPECT_EQ(refusal("g1", compatible_at("c1")), (CommandError{"ai_closing", "the app is closing"}));
}

TEST_F(GatewayTest, WithoutTheConversionStepsNothingStarts) {
  // The last part is empty, so this gateway has neither a preflight nor a run. The destination
  // passes the earlier checks, which leaves the test for missing steps to refuse it.
  auto bare = start_gateway(GatewayParts{pool.get_executor(), make_provider_clients(std::nullopt), vault_, keys, {},
                                         std::nullopt, {}});
  auto started = start_conversion_run(bare, "g1", compatible_at("c1"));
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(gateway_error_to_command_error(started.error()).code, "ai_unavailable");
}

TEST_F(GatewayTest, AConnectionsCancelReachesOnlyItsRuns) {
  ASSERT_TRUE(start("g1", compatible_at("c1")).has_value());
  ASSERT_TRUE(start("g2", compatible_at("c1")).has_value());
  // "c10" begins with "c1", so matching by prefix instead of the whole id would stop this run too.
  ASSERT_TRUE(start("g3", compatible_at("c10")).has_value());
  wait_started(3);
  cancel_connection_runs(*gateway, "c1", "connection_removed");
  EXPECT_EQ(stopped_with("g1"), "connection_removed");
  EXPECT_EQ(stopped_with("g2"), "connection_removed");
  // A run records its reason before it leaves the registry, so the count needs a moment to fall
  // from 3 to 1.
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(registered(), 1u) << "g3 runs on";
  std::lock_guard lock(script->mutex);
  EXPECT_FALSE(script->stopped_with.contains("g3"));
}

// A run that goes on for a while is cancelled three times; it reads the first reason.
TEST_F(GatewayTest, TheFirstReasonWins) {
  // Hang keeps the run from looking at its channel until let_go, so three reasons have been sent
  // before it reads one. A WaitForCancel run could be gone after the first, and the later two
  // would prove nothing.
  script->behaviours["g1"] = Behaviour::Hang;
  ASSERT_TRUE(start("g1", compatible_at("c1")).has_value());
  wait_started(1);
  cancel_connection_runs(*gateway, "c1", "key_removed");
  // The second reason takes the other route, through the change listener and the preflight, to
  // show that both routes share one channel.
  script->verdicts["g1"] = "ai_disabled";
  notify_changes(*vault_.shared, batch_of({ChangeEntity::AiPolicy}));
  cancel_connection_runs(*gateway, "c1", "connection_removed");
  script->let_go = true;
  EXPECT_EQ(stopped_with("g1"), "key_removed");
}

struct BatchCase {
  const char* name;
  ChangeBatch batch;
  int checks_per_run;
};

class Recheck : public GatewayTest, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(Recheck, ChecksEachRunOnlyForWhatConcernsIt) {
  ASSERT_TRUE(start("g1", compatible_at("c1")).has_value());
  ASSERT_TRUE(start("g2", compatible_at("c2")).has_value());
  wait_started(2);
  // Taken after both starts, whose own preflights are already counted. With two runs, a batch that
  // concerns them adds 2 and any other adds 0; the count is read straight away because the
  // listener works on the notifying thread.
  const int before = script->checks;
  notify_changes(*vault_.shared, GetParam().batch);
  EXPECT_EQ(script->checks - before, 2 * GetParam().checks_per_run);
}

// The overflow case carries only a capture, which by itself checks nothing, so the flag alone must
// cause the checks. The thought case puts a capture before the entry to show that one relevant
// event in a batch is enough.
INSTANTIATE_TEST_SUITE_P(
    Batches, Recheck,
    ::testing::Values(
        BatchCase{"a_capture", batch_of({ChangeEntity::Capture}), 0},
        BatchCase{"a_run_s_own_records", batch_of({ChangeEntity::Generation, ChangeEntity::Link, ChangeEntity::Folder,
                                                   ChangeEntity::Checkpoint, ChangeEntity::ExplorationLink}),
                  0},
        BatchCase{"an_overflow", batch_of({ChangeEntity::Capture}, true), 1},
        BatchCase{"a_thought", batch_of({ChangeEntity::Capture, ChangeEntity::Entry}), 1},
        BatchCase{"a_context", batch_of({ChangeEntity::Context}), 1},
        BatchCase{"a_reference", batch_of({ChangeEntity::Ref}), 1},
        BatchCase{"a_notebook", batch_of({ChangeEntity::Exploration}), 1},
        BatchCase{"a_note", batch_of({ChangeEntity::ExplorationNote}), 1},
        BatchCase{"an_ai_switch", batch_of({ChangeEntity::AiPolicy}), 1},
        BatchCase{"an_ai_grant", batch_of({ChangeEntity::AiGrant}), 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GatewayTest, ARecheckStopsTheRunsItsPreflightStops) {
  ASSERT_TRUE(start("g1", compatible_at("c1")).has_value());
  ASSERT_TRUE(start("g2", compatible_at("c1")).has_value());
  wait_started(2);
  // Set only now, so that g2 passed its preflight at the start and loses its permission while
  // running.
  script->verdicts["g2"] = "destination_withdrawn";
  notify_changes(*vault_.shared, batch_of({ChangeEntity::AiGrant}));
  EXPECT_EQ(stopped_with("g2"), "destination_withdrawn");
  // g1 uses the same connection as g2 but has no verdict against it, so a recheck must judge by
  // generation and leave it running.
  std::lock_guard lock(script->mutex);
  EXPECT_FALSE(script->stopped_with.contains("g1"));
}

TEST_F(GatewayTest, ARecheckThatFailsStopsTheRunWithCheckFailed) {
  ASSERT_TRUE(start("g1", compatible_at("c1")).has_value());
  wait_started(1);
  // Set after the start, which would otherwise have been refused with the database error.
  script->fail_checks = true;
  notify_changes(*vault_.shared, batch_of({ChangeEntity::Entry}));
  EXPECT_EQ(stopped_with("g1"), "check_failed");
}

TEST_F(GatewayTest, AListenerWhoseGatewayIsGoneDoesNothing) {
  auto other = start_gateway(GatewayParts{pool.get_executor(), make_provider_clients(std::nullopt), vault_, keys, {},
                                          std::nullopt, scripted_steps(script)});
  ASSERT_TRUE(start_conversion_run(other, "g9", compatible_at("c1")).has_value());
  wait_started(1);
  close_gateway(*other);
  other.reset();
  // The fixture's own gateway has no runs to check, so a rise in this count could come only from
  // the one that was closed and dropped.
  const int before = script->checks;
  notify_changes(*vault_.shared, batch_of({ChangeEntity::Entry}));
  EXPECT_EQ(script->checks, before);
}

TEST_F(GatewayTest, ARunThatEndsLeavesTheRegistry) {
  script->behaviours["g1"] = Behaviour::EndAfter200ms;
  ASSERT_TRUE(start("g1", compatible_at("c1")).has_value());
  {
    std::unique_lock lock(script->mutex);
    ASSERT_TRUE(script->changed.wait_for(lock, 5s, [&] { return script->ended == 1; }));
  }
  // ended rises while the coroutine frame still exists, and the registration goes with the frame.
  // The empty registry therefore needs a wait of its own, on the gateway's condition variable.
  std::unique_lock lock(gateway->registry_mutex);
  EXPECT_TRUE(gateway->run_left.wait_for(lock, 1s, [&] { return gateway->runs.empty(); }));
}

struct CloseCase {
  const char* name;
  std::optional<Behaviour> run;  // none: no run at all
  std::chrono::milliseconds at_least;
  std::chrono::milliseconds less_than;
  bool line_written;
};

class Closing : public GatewayTest, public ::testing::WithParamInterface<CloseCase> {};

// Standard error is captured only around the close, so the comparison sees what closing wrote and
// nothing from the start.
TEST_P(Closing, WaitsForItsRunsAtMostASecond) {
  const CloseCase& c = GetParam();
  if (c.run) {
    script->behaviours["g1"] = *c.run;
    ASSERT_TRUE(start("g1", compatible_at("c1")).has_value());
    wait_started(1);
  }
  ::testing::internal::CaptureStderr();
  const auto began = Clock::now();
  close_gateway(*gateway);
  const auto took = Clock::now() - began;
  const std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_GE(took, c.at_least);
  EXPECT_LT(took, c.less_than);
  EXPECT_EQ(written, c.line_written ? "[moraine] an AI request could not be saved in time\n" : "");
}

// The 200 ms run does not look at its cancel until its pause is over, and part of that pause has
// passed before the clock starts, hence a lower bound of 120 ms. The hanging run uses up the whole
// second and is the one case that writes the line. The upper bounds leave room for slow
// scheduling.
INSTANTIATE_TEST_SUITE_P(
    Runs, Closing,
    ::testing::Values(CloseCase{"none", std::nullopt, 0ms, 100ms, false},
                      CloseCase{"one_that_stops_when_asked", Behaviour::WaitForCancel, 0ms, 200ms, false},
                      CloseCase{"one_that_ends_at_200ms", Behaviour::EndAfter200ms, 120ms, 700ms, false},
                      CloseCase{"one_that_hangs", Behaviour::Hang, 1000ms, 1400ms, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GatewayTest, AtQuitARunReadsQuit) {
  ASSERT_TRUE(start("g1", compatible_at("c1")).has_value());
  wait_started(1);
  close_gateway(*gateway);
  EXPECT_EQ(stopped_with("g1"), "quit");
}

}  // namespace
}  // namespace mor::ai
