/*
 * Runs whole conversions through a real gateway against a scripted provider and a test vault, then
 * compares the reports, the stored rows and the requests the provider received. A test adds
 * thoughts, stores a running conversion with running_conversion, and calls run, which blocks until
 * the finished report. Reports arrive on a pool thread and are collected under a mutex. The plan's
 * token budget decides whether a test sees a single write or several maps followed by a write.
 */
#include "ai/conversion/run_conversion.h"

#include <asio/thread_pool.hpp>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "ai/gateway/gateway_runs.h"
#include "ai/testing/memory_key_store.h"
#include "ai/testing/scripted_provider.h"
#include "core/services/conversion/conversion_test_vault.h"
#include "core/services/conversion/plan.h"
#include "core/services/thoughts/thought_operations.h"

namespace mor::ai {
namespace {

using namespace std::chrono_literals;
using mor::testing::test_destination;
using testing::FastClock;
using testing::ScriptedAnswer;
using testing::ScriptedItem;
using testing::ScriptedProvider;
using testing::Silence;

// A reply that brings its text in one piece and then a normal stop. The empty second field means
// no error; the failing tests put an AiError there.
ScriptedAnswer answer(const std::string& text, std::string stop = "end_turn") {
  return ScriptedAnswer{1s, std::nullopt, {{1s, Text{text}}, {1s, Stop{std::move(stop), false}}}};
}

// Holds text under a section heading; a reply with a title alone ends the conversion as
// no_notebook.
const std::string kNotebook = "# Harbour log\n## Moorings [t1]\nThe north pier holds four boats.\n";

// Gives a report as short words, so that a run can be compared as a list of strings. The last
// branch takes whatever is not named above it, so a new kind needs its own branch or it would be
// read as finished.
std::string kind_of(const RunProgress& progress) {
  return std::visit(
      [](const auto& kind) -> std::string {
        using K = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<K, ProgressStarted>) return "started";
        else if constexpr (std::is_same_v<K, ProgressText>) return "text";
        else if constexpr (std::is_same_v<K, ProgressRetrying>) return "retrying";
        else if constexpr (std::is_same_v<K, ProgressEnded>) return std::string("ended ") + std::string(chunk_status_word(kind.status));
        else return std::string("finished ") + std::string(conversion_status_word(kind.status));
      },
      progress.kind);
}

// Holds what one test's conversions share: the vault from the base class, the origin context, the
// clock and the pool. Each call of run makes a new provider and gateway, while reports_ keeps
// growing until a test clears it.
class RunConversionTest : public mor::testing::ConversionTestVault {
 protected:
  void SetUp() override {
    ConversionTestVault::SetUp();
    origin_ = ai_context("Glass harbour");
  }
  // The order matters: closing the gateway comes first, then join waits for the pool's threads,
  // and the vault goes last because a run may use it until then. gateway_ is still null if the
  // test never called run.
  void TearDown() override {
    if (gateway_) close_gateway(*gateway_);
    pool_.join();
    ConversionTestVault::TearDown();
  }

  std::string thought(const std::string& body) {
    auto made = add_entry(vault_, NewEntry{origin_, std::nullopt, EntryKind::Thought, body, std::nullopt});
    EXPECT_TRUE(made) << made.error().display();
    return made ? made->id : "";
  }

  // A running conversion of the origin as a start records it, planned for this budget.
  std::string running_conversion(uint32_t budget_tokens, const std::string& id = "g1",
                                 std::optional<std::string> notebook_id = std::nullopt) {
    ConnectionLimits limits{.options = ConversionOptions{.context_id = origin_, .notebook_id = notebook_id},
                            .model = "model-a",
                            .budget_tokens = budget_tokens,
                            .output_tokens = 100,
                            .destination = test_destination()};
    // The budget shapes the plan: 4000 tokens and one short thought give a single write, while
    // 1400 tokens and the twelve long thoughts of HierarchicalRun give several maps first.
    auto plan = plan_conversion(db(), limits, test_destination());
    EXPECT_TRUE(plan) << plan.error().display();
    Scope scope;
    scope.context_id = origin_;
    scope.budget_chars = plan->budget_chars;
    scope.output_tokens = 100;
    scope.item_cap = plan->item_cap;
    scope.hierarchical = plan->hierarchical;
    scope.items = plan->material.items;
    scope.context_unit = plan->material.context_unit;
    scope.units = plan->units;
    scope.maps = plan->maps;
    scope.contexts = {{origin_, Standing::Converted}};
    scope.sources = plan->material.sources;
    if (plan->material.target) scope.target = plan->material.target->id;
    // The plan is stored as the scope's JSON, which is where tests later read the number of maps
    // with json_array_length.
    generation(id, origin_, "running", "anthropic", 1, *scope_to_json(scope));
    return id;
  }

  // Runs the conversion through the gateway to its finished report.
  std::vector<RunProgress> run(const std::string& id, std::vector<ScriptedAnswer> answers) {
    // The script is replaced on each call, so sent() lists the requests of the latest run and not
    // those of an earlier one.
    provider_ = std::make_shared<ScriptedProvider>(clock_, std::move(answers), false, "anthropic");
    gateway_ = start_gateway({pool_.get_executor(), {provider_}, vault_, keys_,
                              [this](const RunProgress& progress) {
                                // The hook runs on the reporting thread before the report is
                                // stored and without mutex_ held, so whatever it changes is in
                                // place before the run takes its next step.
                                if (on_report_) on_report_(progress);
                                std::lock_guard lock(mutex_);
                                reports_.push_back(progress);
                                if (std::holds_alternative<ProgressFinished>(progress.kind)) finished_.notify_all();
                              },
                              std::nullopt, conversion_steps(), &clock_});
    // The start's check would refuse a conversion that is not running; the run's own step is what is tested.
    if (skip_start_check_)
      gateway_->steps.preflight = [](const Vault&, std::string_view, const Destination&) {
        return Result<std::optional<std::string>>(std::nullopt);
      };
    auto started = start_conversion_run(gateway_, id, test_destination());
    EXPECT_TRUE(started);
    std::unique_lock lock(mutex_);
    // The 20 seconds are real time, a limit for a run that hangs; the run's own waits go by
    // clock_. The predicate is tested before waiting, so a run that has already finished is not
    // missed.
    EXPECT_TRUE(finished_.wait_for(lock, 20s, [&] {
      return !reports_.empty() && std::holds_alternative<ProgressFinished>(reports_.back().kind);
    }));
    lock.unlock();
    // The registration goes with the task, after its last report.
    std::unique_lock registry(gateway_->registry_mutex);
    gateway_->run_left.wait_for(registry, 5s, [&] { return gateway_->runs.empty(); });
    return reports_;
  }

  // Text reports are left out, so the expected lists hold the milestones and do not depend on how
  // often the text grew.
  std::vector<std::string> kinds(const std::vector<RunProgress>& reports) {
    std::vector<std::string> out;
    for (const auto& report : reports)
      if (!std::holds_alternative<ProgressText>(report.kind)) out.push_back(kind_of(report));
    return out;
  }
  // A conversion that reached review has an empty stop_reason, which is why tests expect "review "
  // with a trailing space. The query is fixed to g1.
  std::string status() { return text("SELECT status || ' ' || stop_reason FROM exploration_generations WHERE id = 'g1'"); }
  // Each request as "stage level ordinal status stop_reason".
  std::vector<std::string> requests() {
    std::vector<std::string> out;
    // Sorting by rowid gives the order in which the rows were inserted, so a test sees the order
    // of work and not just the ordinals. Rows of g0 are left out.
    auto stmt = db().prepare("SELECT stage || ' ' || level || ' ' || ordinal || ' ' || status || ' ' || stop_reason "
                             "FROM synthesis_chunks WHERE generation_id = 'g1' ORDER BY rowid");
    while (stmt->step().value()) out.push_back(stmt->text(0).value());
    return out;
  }

  std::string origin_;
  FastClock clock_{1000};
  std::shared_ptr<testing::MemoryKeyStore> keys_ = std::make_shared<testing::MemoryKeyStore>();
  asio::thread_pool pool_{2};
  // Kept after the run so that tests can look at what was sent.
  std::shared_ptr<ScriptedProvider> provider_;
  std::shared_ptr<Gateway> gateway_;
  // Set before run is called; it gets each report, text reports included.
  std::function<void(const RunProgress&)> on_report_;
  // Lets a conversion that is not running get past the gateway's preflight and reach take_step.
  bool skip_start_check_ = false;
  // Guards reports_ while a run is under way, and is the mutex finished_ is waited on with.
  std::mutex mutex_;
  std::condition_variable finished_;
  std::vector<RunProgress> reports_;
};

// One thought fits into the budget, so the plan has no maps and a single write takes the
// conversion to review. The checks follow the data the whole way: the thought's text goes into the
// request, the output limit of 100 comes from the scope, and the reply is stored unchanged and
// yields note proposals.
TEST_F(RunConversionTest, AFlatConversionGoesToReview) {
  thought("The north pier holds four boats.");
  running_conversion(4000);
  auto reports = run("g1", {answer(kNotebook)});
  EXPECT_EQ(kinds(reports), (std::vector<std::string>{"started", "ended complete", "finished review"}));
  EXPECT_EQ(status(), "review ");
  EXPECT_EQ(requests(), (std::vector<std::string>{"write 0 0 complete end_turn"}));
  EXPECT_EQ(text("SELECT output FROM synthesis_chunks"), kNotebook);
  EXPECT_EQ(text("SELECT provider || ' ' || requested_model FROM synthesis_chunks"), "anthropic model-a");
  EXPECT_GT(count("SELECT COUNT(*) FROM exploration_note_proposals WHERE generation_id = 'g1'"), 0);
  // One counter numbers the request's reports and the run's, so the sequence has no gaps, text
  // reports included.
  for (size_t i = 0; i < reports.size(); ++i) EXPECT_EQ(reports[i].seq, i);
  ASSERT_EQ(provider_->sent().size(), 1U);
  EXPECT_NE(provider_->sent()[0].request.messages.at(0).content.find("north pier"), std::string::npos);
  EXPECT_EQ(provider_->sent()[0].max_output_tokens, 100U);
}

// The request and the conversion end differently here. The reply stopped normally, so its row is
// complete, but it holds no notebook text, so the conversion itself fails with its own reason and
// error.
TEST_F(RunConversionTest, AReplyWithoutNotebookTextFailsAsNoNotebook) {
  thought("The north pier holds four boats.");
  running_conversion(4000);
  auto reports = run("g1", {answer("# Only a title\n")});
  EXPECT_EQ(kinds(reports), (std::vector<std::string>{"started", "ended complete", "finished failed"}));
  EXPECT_EQ(status(), "failed no_notebook");
  EXPECT_EQ(text("SELECT error FROM exploration_generations WHERE id = 'g1'"), "the model's reply held no notebook text");
}

// The first take_step already returns the finished status, so the loop ends before a request is
// made. That leaves one report, numbered 0 and without a chunk id, and nothing sent to the
// provider.
TEST_F(RunConversionTest, AConversionNoLongerRunningEndsWithOneReport) {
  thought("The north pier holds four boats.");
  running_conversion(4000);
  mor::testing::must_exec(db(), "UPDATE exploration_generations SET status = 'discarded'");
  skip_start_check_ = true;
  auto reports = run("g1", {answer(kNotebook)});
  ASSERT_EQ(reports.size(), 1U);
  EXPECT_EQ(kind_of(reports[0]), "finished discarded");
  EXPECT_EQ(reports[0].seq, 0U);
  EXPECT_FALSE(reports[0].chunk_id);
  EXPECT_TRUE(provider_->sent().empty());
}

// The stop is sent from within the first text report, so some text is sure to have arrived. The
// script then goes silent, which leaves the cancellation to end the request. The reason
// "cancelled" lands on both the request and the conversion.
TEST_F(RunConversionTest, AStopMidStreamKeepsTheTextAndStopsTheConversion) {
  thought("The north pier holds four boats.");
  running_conversion(4000);
  on_report_ = [this](const RunProgress& progress) {
    if (std::holds_alternative<ProgressText>(progress.kind)) {
      // The runs map is shared with the gateway's threads, so it is read under its mutex; this
      // test has a single run, so begin() is the right one.
      std::lock_guard lock(gateway_->registry_mutex);
      gateway_->runs.begin()->second.sender->send("cancelled");
    }
  };
  auto reports = run("g1", {ScriptedAnswer{1s, std::nullopt, {{1s, Text{"# Harbour"}}, {0s, Silence{}}}}});
  EXPECT_EQ(kinds(reports), (std::vector<std::string>{"started", "ended stopped", "finished stopped"}));
  EXPECT_EQ(status(), "stopped cancelled");
  EXPECT_EQ(requests(), (std::vector<std::string>{"write 0 0 stopped cancelled"}));
  EXPECT_EQ(text("SELECT output FROM synthesis_chunks"), "# Harbour");
}

// The script ends the reply without a Stop, which becomes the StreamEnded outcome. Its words are
// copied to the conversion's row, and the part of the text that had arrived stays as the request's
// output.
TEST_F(RunConversionTest, AFailedRequestFailsTheConversionAndItsTextStays) {
  thought("The north pier holds four boats.");
  running_conversion(4000);
  auto reports = run("g1", {ScriptedAnswer{1s, std::nullopt, {{1s, Text{"# Har"}}, {1s, ReplyEnd{}}}}});
  EXPECT_EQ(kinds(reports), (std::vector<std::string>{"started", "ended failed", "finished failed"}));
  EXPECT_EQ(status(), "failed stream_ended");
  EXPECT_EQ(text("SELECT error FROM exploration_generations WHERE id = 'g1'"), "the reply ended before it was finished");
  EXPECT_EQ(text("SELECT output FROM synthesis_chunks"), "# Har");
}

// Adds twelve thoughts of a little over 900 characters each, about 10,900 in all, too much for one
// request at a budget of 1400. Each is filled with its own letter, from a to l, so a test can tell
// whether a given thought's text went into a request.
class HierarchicalRun : public RunConversionTest {
 protected:
  void SetUp() override {
    RunConversionTest::SetUp();
    for (int i = 0; i < 12; ++i)
      ids_.push_back(thought("Mooring " + std::to_string(i) + ": " + std::string(900, static_cast<char>('a' + i))));
  }
  // The script is answered in order, so the write's reply has to come after exactly as many map
  // replies as the plan has maps.
  std::vector<ScriptedAnswer> maps_then_write_of(int64_t maps) {
    std::vector<ScriptedAnswer> answers(static_cast<size_t>(maps), answer("Moorings hold [t1]."));
    answers.push_back(answer(kNotebook));
    return answers;
  }
  std::vector<std::string> ids_;
};

// The number of maps is read from the stored scope, so the test does not depend on how the planner
// splits the thoughts. Maps sit at level 0 with rising ordinals and the write one level above
// them.
TEST_F(HierarchicalRun, MapsThenTheWriteInOrder) {
  running_conversion(1400);
  const int64_t maps = count("SELECT json_array_length(scope, '$.maps') FROM exploration_generations WHERE id = 'g1'");
  ASSERT_GT(maps, 1);
  auto reports = run("g1", maps_then_write_of(maps));
  std::vector<std::string> expected;
  for (int64_t i = 0; i < maps; ++i) expected.push_back("map 0 " + std::to_string(i) + " complete end_turn");
  expected.emplace_back("write 1 0 complete end_turn");
  EXPECT_EQ(requests(), expected);
  EXPECT_EQ(status(), "review ");
  EXPECT_EQ(provider_->sent().size(), expected.size());
  std::vector<std::string> events;
  // The loop goes one past the maps to cover the write: with 3 maps it expects 4 pairs of started
  // and ended, then one finished.
  for (int64_t i = 0; i <= maps; ++i) {
    events.emplace_back("started");
    events.emplace_back("ended complete");
  }
  events.emplace_back("finished review");
  EXPECT_EQ(kinds(reports), events);
  uint64_t seq = 0;
  for (const auto& report : reports) EXPECT_EQ(report.seq, seq++);
  // The write request is given the maps' replies, not the material.
  const std::string write = provider_->sent().back().request.messages.at(0).content;
  EXPECT_NE(write.find("Moorings hold"), std::string::npos) << write;
  EXPECT_EQ(write.find(std::string(900, 'a')), std::string::npos);
}

// The second conversion has the same material and budget, so its first map matches one that g0
// completed. That map gets a row of its own with the stored output and the reason "reused", but no
// request.
TEST_F(HierarchicalRun, AnIdenticalMapAlreadyAnsweredIsReusedWithoutARequest) {
  running_conversion(1400, "g0");
  run("g0", {answer("Moorings hold [t1].")});  // the first map, then the script runs dry and the run fails
  const int64_t first_maps = count("SELECT COUNT(*) FROM synthesis_chunks WHERE generation_id = 'g0' AND status = 'complete'");
  ASSERT_EQ(first_maps, 1);
  close_gateway(*gateway_);
  gateway_.reset();
  // The last entry is still g0's finished report. Left in place, it would satisfy the next run's
  // wait at once, and run would return too early.
  reports_.clear();
  running_conversion(1400, "g1");
  auto reports = run("g1", {answer("Moorings hold [t1].")});
  const auto rows = requests();
  ASSERT_GE(rows.size(), 2U);
  EXPECT_EQ(rows[0], "map 0 0 complete reused");
  EXPECT_EQ(text("SELECT output FROM synthesis_chunks WHERE generation_id = 'g1' AND stop_reason = 'reused'"),
            "Moorings hold [t1].");
  // Reusing a map makes no report, so the first report already belongs to the request after it.
  EXPECT_TRUE(reports.front().chunk_id);
  EXPECT_NE(*reports.front().chunk_id,
            text("SELECT id FROM synthesis_chunks WHERE generation_id = 'g1' AND stop_reason = 'reused'"));
  // Each row but the reused one stands for a request: 3 rows would mean 2 requests.
  EXPECT_EQ(provider_->sent().size(), rows.size() - 1);
}

// Shows that reuse changes nothing for the write. Each map reply differs by its number, so a
// mix-up in their order would change the write's message, and the citation outside the material
// checks that both runs treat it alike.
TEST_F(HierarchicalRun, AResumeReusingEveryMapGivesTheWriteWhatTheFirstConversionsWriteWasGiven) {
  running_conversion(1400, "g0");
  const int64_t maps = count("SELECT json_array_length(scope, '$.maps') FROM exploration_generations WHERE id = 'g0'");
  ASSERT_GT(maps, 1);
  std::vector<ScriptedAnswer> answers;
  // Each map its own reply, one citation it was given and one it was not.
  for (int64_t i = 0; i < maps; ++i) answers.push_back(answer("Mooring row " + std::to_string(i) + " holds [t1] [t99]."));
  answers.push_back(answer(kNotebook));
  run("g0", answers);
  ASSERT_EQ(provider_->sent().size(), static_cast<size_t>(maps) + 1);
  // Copied out now, because the next run replaces provider_.
  const ProviderRequest first_write = provider_->sent().back().request;
  close_gateway(*gateway_);
  gateway_.reset();
  reports_.clear();

  running_conversion(1400, "g1");
  // One answer is enough, since the write is the single request left; a map asked again would use
  // it up and spoil the expected rows.
  auto reports = run("g1", {answer(kNotebook)});
  std::vector<std::string> expected;
  for (int64_t i = 0; i < maps; ++i) expected.push_back("map 0 " + std::to_string(i) + " complete reused");
  expected.emplace_back("write 1 0 complete end_turn");
  EXPECT_EQ(requests(), expected);
  // The reused maps appear in the rows above but not in the reports.
  EXPECT_EQ(kinds(reports), (std::vector<std::string>{"started", "ended complete", "finished review"}));
  ASSERT_EQ(provider_->sent().size(), 1U);
  EXPECT_EQ(provider_->sent()[0].request.system, first_write.system);
  EXPECT_EQ(provider_->sent()[0].request.messages.at(0).content, first_write.messages.at(0).content);
  // Joins the map rows of one conversion into a single string, in ordinal order. stop_reason is
  // left out of the comparison because it differs by design: end_turn in g0 and reused in g1.
  const std::string rows = "SELECT group_concat(attempt || ' ' || members || ' ' || input_hash || ' ' || output || ' ' || "
                           "model, char(10)) FROM (SELECT * FROM synthesis_chunks WHERE generation_id = '{}' AND "
                           "stage = 'map' ORDER BY ordinal)";
  auto rows_of = [&](const std::string& id) {
    std::string sql = rows;
    sql.replace(sql.find("{}"), 2, id);
    return text(sql);
  };
  EXPECT_EQ(rows_of("g1"), rows_of("g0"));
}

// The hook deletes the last thought as soon as the first request has ended. The report comes after
// record_end and before the next cycle, so the change is there when the run looks at its sources
// again.
TEST_F(HierarchicalRun, AThoughtDeletedMidRunStopsItAsSourceChanged) {
  running_conversion(1400);
  on_report_ = [this](const RunProgress& progress) {
    if (std::holds_alternative<ProgressEnded>(progress.kind) && !ids_.empty()) {
      EXPECT_TRUE(delete_entry(vault_, ids_.back()));
      // Emptied so that later ended reports do not try to delete the thought again.
      ids_.clear();
    }
  };
  auto reports = run("g1", maps_then_write_of(8));
  EXPECT_EQ(status(), "stopped source_changed");
  EXPECT_EQ(kind_of(reports.back()), "finished stopped");
}

// The notebook's existing note is searched for in each request. The maps must not contain it,
// since they condense the thoughts alone; the write, sent last, must.
TEST_F(HierarchicalRun, TheNotebookBeingUpdatedGoesOnlyToTheWrite) {
  notebook("nb-quay", "East quay");
  link_thought("nb-quay", ids_.front());
  generated_note("quay-note", "nb-quay", "Ledger of the east quay", {origin_});
  running_conversion(1400, "g1", "nb-quay");
  const int64_t maps = count("SELECT json_array_length(scope, '$.maps') FROM exploration_generations WHERE id = 'g1'");
  ASSERT_GT(maps, 1);
  run("g1", maps_then_write_of(maps));
  EXPECT_EQ(status(), "review ");
  const auto sent = provider_->sent();
  ASSERT_EQ(sent.size(), static_cast<size_t>(maps) + 1);
  // Stops before the last request, which is the write.
  for (size_t i = 0; i + 1 < sent.size(); ++i)
    EXPECT_EQ(sent[i].request.messages.at(0).content.find("Ledger of the east quay"), std::string::npos) << i;
  EXPECT_NE(sent.back().request.messages.at(0).content.find("Ledger of the east quay"), std::string::npos);
}

// A bad request is not retried, so one failed map ends the conversion with the map's reason, and
// no row is made for the maps after it.
TEST_F(HierarchicalRun, AFailedMapFailsTheConversion) {
  running_conversion(1400);
  auto reports = run("g1", {ScriptedAnswer{1s, new_ai_error(AiErrorKind::BadRequest, "the map was refused"), {}}});
  EXPECT_EQ(status(), "failed bad_request");
  EXPECT_EQ(requests(), (std::vector<std::string>{"map 0 0 failed bad_request"}));
  EXPECT_EQ(kinds(reports), (std::vector<std::string>{"started", "ended failed", "finished failed"}));
}

// An overloaded error before any text is retried after a wait. The retry is a second request to
// the provider but not a second row: started is reported once and attempt stays at 1.
TEST_F(RunConversionTest, ARetryStaysOnItsRowAndAttempt) {
  thought("The north pier holds four boats.");
  running_conversion(4000);
  auto reports = run("g1", {ScriptedAnswer{1s, new_ai_error(AiErrorKind::Overloaded, "busy"), {}}, answer(kNotebook)});
  EXPECT_EQ(kinds(reports), (std::vector<std::string>{"started", "retrying", "ended complete", "finished review"}));
  EXPECT_EQ(requests(), (std::vector<std::string>{"write 0 0 complete end_turn"}));
  EXPECT_EQ(count("SELECT attempt FROM synthesis_chunks"), 1);
  EXPECT_EQ(provider_->sent().size(), 2U);
}

TEST_F(RunConversionTest, AStepThatFailsStopsTheConversionAsCheckFailed) {
  thought("The north pier holds four boats.");
  running_conversion(4000);
  // A row that is still streaming makes take_step fail before it prepares a request, so the run
  // has no started report, only its finished one.
  chunk("stuck", "g1", "write", 0, 1, "streaming");
  ::testing::internal::CaptureStderr();
  auto reports = run("g1", {answer(kNotebook)});
  // The reports carry no error text, so stderr is where the step's message can be checked,
  // together with the conversion's id.
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(kinds(reports), (std::vector<std::string>{"finished stopped"}));
  EXPECT_EQ(status(), "stopped check_failed");
  EXPECT_NE(err.find("conversion g1: "), std::string::npos) << err;
  EXPECT_NE(err.find("a request of this conversion is already under way"), std::string::npos) << err;
  EXPECT_TRUE(provider_->sent().empty());
}

}  // namespace
}  // namespace mor::ai
