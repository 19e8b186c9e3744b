/*
 * Drives run_request_attempts with a scripted provider on a clock running a thousand times faster
 * than real time, and checks how a request ends, what text survives, when saves fall and which
 * retries are reported. A Rig holds the clock, settings, keys, cancel channel and callbacks; a
 * test adjusts it, then calls run, which blocks until the attempts end and hands back an
 * AttemptsSeen. Scripted waits and measured times are on the run's clock, but sleeps are real, so
 * 30 ms asleep is 30 s to the run.
 */
#include "ai/conversion/request_attempts.h"

#include <asio/thread_pool.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "ai/conversion/reply_text.h"
#include "ai/keys/stored_key.h"
#include "ai/testing/memory_key_store.h"
#include "ai/testing/run_async.h"
#include "ai/testing/scripted_provider.h"

namespace mor::ai {
namespace {

using namespace std::chrono_literals;
using testing::FastClock;
using testing::ScriptedAnswer;
using testing::ScriptedItem;
using testing::ScriptedProvider;
using testing::Silence;

// The echo test looks for the first three characters of this key in saved text, so a changed value
// needs that check changed with it.
constexpr std::string_view kKey = "k-quartz-7781";

// Only the reach varies, because it picks the first-reply limit. The connection id and the origin
// are the same strings under which the echo test stores its key.
Destination destination(Reach reach) {
  return Destination{"c1", "openai_compatible", "http://127.0.0.1:9/v1", "http://127.0.0.1:9", false, reach};
}

// The wait counts from the item before it, on the run's clock, so a list of pieces with the
// default arrives one second apart.
ScriptedItem text(std::string piece, std::chrono::nanoseconds after = 1s) { return {after, Text{std::move(piece)}}; }
// The flag is false for an ordinary stop; the refusal row of the table builds its Stop by hand
// with true.
ScriptedItem stop(std::string reason = "end_turn", std::chrono::nanoseconds after = 1s) {
  return {after, Stop{std::move(reason), false}};
}
// The stream opens one second after the send, so with default waits the first item comes at two
// seconds.
ScriptedAnswer reply(std::vector<ScriptedItem> items) { return ScriptedAnswer{1s, std::nullopt, std::move(items)}; }
// The send itself fails after one second, so no stream opens and no text can have arrived, which
// is what leaves a retry possible.
ScriptedAnswer refusal(AiError error) { return ScriptedAnswer{1s, std::move(error), {}}; }
// Without a retry_after the field stays unset rather than zero, and a rate limit is then not
// retried. connect_failed marks a connection never made, the one network failure that is tried
// again.
AiError error_of(AiErrorKind kind, std::optional<uint64_t> retry_after = std::nullopt, bool connect_failed = false) {
  AiError error = new_ai_error(kind, "the provider said no");
  if (retry_after) error.retry_after = RetryAfter{*retry_after, 0};
  error.connect_failed = connect_failed;
  return error;
}

// The time is taken on the run's clock as the save begins, so a slow save_answer does not shift
// it.
struct SaveCall {
  std::string text;
  RunClock::time_point at;
};

// One request carried by the attempts, with everything they saw.
struct AttemptsSeen {
  AttemptsResult result;
  std::vector<RunProgress> reports;
  std::vector<SaveCall> saves;
  // One entry for each send the provider saw, so its size is the number of attempts that got as
  // far as sending.
  std::vector<testing::SentRequest> sent;
  std::chrono::nanoseconds took{0};
};

// The fields are the knobs of a test and must be set before run, except for the channel, which a
// test may use while the attempts are under way.
struct Rig {
  // One real millisecond is one second here, so the 900 s deadline passes in 0.9 s of real time.
  FastClock clock{1000};
  RequestSettings settings;
  testing::MemoryKeyStore keys;
  asio::thread_pool pool{2};
  Reach reach = Reach::ThisComputer;
  // True says the row still streams. A test returns false for a row that has ended, or an error
  // for a save that failed.
  std::function<Result<bool>()> save_answer = [] { return Result<bool>(true); };
  // Read through a reference at each stop check; when empty, the attempts may go on.
  std::optional<std::string> stop_reason;
  // The rig keeps the sender alive for the whole run, since a receiver whose sender is gone reads
  // as cancelled.
  CancelChannel channel = make_cancel_channel();
  // Called with each report, on the run's thread.
  std::function<void(const RunProgress&)> on_report;

  AttemptsSeen run(std::vector<ScriptedAnswer> answers, bool needs_key = false) {
    ScriptedProvider provider(clock, std::move(answers), needs_key);
    AttemptsSeen out;
    std::mutex mutex;
    RunReports reports{"g1", [&](const RunProgress& progress) {
                         {
                           // The lock ends before on_report is called, so a callback that sleeps
                           // or sends a cancel does not hold it.
                           std::lock_guard lock(mutex);
                           out.reports.push_back(progress);
                         }
                         if (on_report) on_report(progress);
                       }};
    AttemptServices services{&keys,
                             &settings,
                             &clock,
                             &provider,
                             channel.receiver,
                             [&] { return stop_reason; },
                             [&](std::string_view saved, std::optional<std::string_view>) {
                               std::lock_guard lock(mutex);
                               // Recorded before save_answer is asked, so a save that is refused
                               // or fails is still counted.
                               out.saves.push_back({std::string(saved), clock.now()});
                               return save_answer();
                             },
                             &reports};
    // The id r1 is what progress reports carry as their chunk_id, and model-a is the name a
    // refusal message falls back to when the reply reported no model.
    PreparedRequest request{"r1", ChunkStage::Write, destination(reach), "model-a", "system", "user", 64};
    const auto began = clock.now();
    out.result = testing::run_async(pool.get_executor(), run_request_attempts(request, services));
    out.took = clock.now() - began;
    out.sent = provider.sent();
    return out;
  }
};

std::vector<ProgressRetrying> retries_of(const AttemptsSeen& run) {
  std::vector<ProgressRetrying> found;
  for (const auto& report : run.reports)
    if (const auto* retrying = std::get_if<ProgressRetrying>(&report.kind)) found.push_back(*retrying);
  return found;
}

// An outcome without a record becomes a Pending one. outcome_record itself gives Complete, Failed
// or Stopped, so an unexpected AlreadyEnded cannot match a row of the table.
OutcomeRecord record_of(const AttemptsSeen& run, const RequestSettings& settings) {
  return outcome_record(run.result.outcome, run.result.reply.model.value_or("model-a"), settings)
      .value_or(OutcomeRecord{ChunkStatus::Pending, "already_ended", ""});
}

// The answers are used one per send. Rows that expect no further attempt often script a spare
// reply saying "never", so that a wrong retry would show in the text and the number of sends.
struct AttemptCase {
  std::string name;
  Reach reach = Reach::ThisComputer;
  std::vector<ScriptedAnswer> answers;
  OutcomeRecord expected;
  std::string text;
  size_t sends = 1;
  std::vector<ProgressRetrying> retries;
};

class Attempts : public ::testing::TestWithParam<AttemptCase> {};

// The retries are compared with their waits, numbers and error kinds, so a right ending reached
// after a wrong wait still fails.
TEST_P(Attempts, EndAsTheirTableSays) {
  const AttemptCase& c = GetParam();
  Rig rig;
  rig.reach = c.reach;
  AttemptsSeen run = rig.run(c.answers);
  EXPECT_EQ(record_of(run, rig.settings), c.expected);
  EXPECT_EQ(run.result.reply.text, c.text);
  EXPECT_EQ(run.sent.size(), c.sends);
  EXPECT_EQ(retries_of(run), c.retries);
}

// The 120 and 900 seconds here are the values of a default RequestSettings, which the rig leaves
// unchanged. The messages are formatted from the settings, so new defaults need new texts here.
const std::string kSilent = "nothing arrived for 120 seconds";
const std::string kLate = "no complete reply within 900 seconds";

// Waits come from the Retry-After, or else are 2 s and then 8 s; 61 s is one past the cap. In the
// row of twenty pieces, the stream opens at 1 s and pieces come at 101 s, 201 s and so on. The
// eighth lands at 801 s and the ninth would land at 901 s, past the 900 s deadline, so eight are
// kept. Their gaps of 100 s stay under the 120 s idle limit, which leaves the deadline as the
// limit that ends it.
INSTANTIATE_TEST_SUITE_P(
    Table, Attempts,
    ::testing::Values(
        AttemptCase{"RateLimitedWithRetryAfterIsRetried",
                    Reach::Remote,
                    {refusal(error_of(AiErrorKind::RateLimited, 1)), reply({text("fine"), stop()})},
                    {ChunkStatus::Complete, "end_turn", ""},
                    "fine",
                    2,
                    {{1s, 1, AiErrorKind::RateLimited}}},
        AttemptCase{"RateLimitedWithoutRetryAfterFails",
                    Reach::Remote,
                    {refusal(error_of(AiErrorKind::RateLimited)), reply({text("never"), stop()})},
                    {ChunkStatus::Failed, "rate_limited", "the provider said no"},
                    "",
                    1,
                    {}},
        AttemptCase{"RetryAfterBeyondTheCapFails",
                    Reach::Remote,
                    {refusal(error_of(AiErrorKind::RateLimited, 61)), reply({text("never"), stop()})},
                    {ChunkStatus::Failed, "rate_limited", "the provider said no"},
                    "",
                    1,
                    {}},
        AttemptCase{"OverloadedThriceFailsAfterTwoAndEightSeconds",
                    Reach::Remote,
                    {refusal(error_of(AiErrorKind::Overloaded)), refusal(error_of(AiErrorKind::Overloaded)),
                     refusal(error_of(AiErrorKind::Overloaded)), reply({text("never"), stop()})},
                    {ChunkStatus::Failed, "overloaded", "the provider said no"},
                    "",
                    3,
                    {{2s, 1, AiErrorKind::Overloaded}, {8s, 2, AiErrorKind::Overloaded}}},
        AttemptCase{"AConnectionNeverMadeIsRetried",
                    Reach::Remote,
                    {refusal(error_of(AiErrorKind::Network, std::nullopt, true)), reply({text("fine"), stop()})},
                    {ChunkStatus::Complete, "end_turn", ""},
                    "fine",
                    2,
                    {{2s, 1, AiErrorKind::Network}}},
        AttemptCase{"ANetworkErrorOnAConnectionMadeIsNot",
                    Reach::Remote,
                    {refusal(error_of(AiErrorKind::Network)), reply({text("never"), stop()})},
                    {ChunkStatus::Failed, "network", "the provider said no"},
                    "",
                    1,
                    {}},
        AttemptCase{"AnOverloadAfterSomeTextIsNotRetried",
                    Reach::Remote,
                    {reply({text("some"), {1s, error_of(AiErrorKind::Overloaded)}}), reply({text("never"), stop()})},
                    {ChunkStatus::Failed, "overloaded", "the provider said no"},
                    "some",
                    1,
                    {}},
        AttemptCase{"ACutAfterSomeTextKeepsIt",
                    Reach::Remote,
                    {reply({text("half a "), text("reply"), {1s, ReplyEnd{}}})},
                    {ChunkStatus::Failed, "stream_ended", "the reply ended before it was finished"},
                    "half a reply",
                    1,
                    {}},
        AttemptCase{"ARemoteEndpointSilentBeforeItsFirstReply",
                    Reach::Remote,
                    {ScriptedAnswer{0s, std::nullopt, {}, true}},
                    {ChunkStatus::Failed, "network", kSilent},
                    "",
                    1,
                    {}},
        AttemptCase{"ARemoteStreamSilentBeforeItsFirstText",
                    Reach::Remote,
                    {reply({{1s, Model{"model-b"}}, {0s, Silence{}}})},
                    {ChunkStatus::Failed, "network", kSilent},
                    "",
                    1,
                    {}},
        AttemptCase{"ALocalEndpointMayTakeUntilTheDeadline",
                    Reach::ThisComputer,
                    {ScriptedAnswer{0s, std::nullopt, {}, true}},
                    {ChunkStatus::Failed, "timed_out", kLate},
                    "",
                    1,
                    {}},
        AttemptCase{"ALocalEndpointAnsweringLateIsFine",
                    Reach::LocalNetwork,
                    {ScriptedAnswer{300s, std::nullopt, {text("slow but "), text("sure"), stop()}}},
                    {ChunkStatus::Complete, "end_turn", ""},
                    "slow but sure",
                    1,
                    {}},
        AttemptCase{"OnceTextFlowsSilenceFailsAnyEndpoint",
                    Reach::ThisComputer,
                    {reply({text("begun"), {0s, Silence{}}})},
                    {ChunkStatus::Failed, "network", kSilent},
                    "begun",
                    1,
                    {}},
        AttemptCase{"TheDeadlineBoundsAReplyThatNeverEnds",
                    Reach::ThisComputer,
                    {reply(std::vector<ScriptedItem>(20, text("x", 100s)))},
                    {ChunkStatus::Failed, "timed_out", kLate},
                    "xxxxxxxx",
                    1,
                    {}},
        AttemptCase{"ARefusal",
                    Reach::Remote,
                    {reply({text("no"), {1s, Stop{"refusal", true}}})},
                    {ChunkStatus::Failed, "refusal", "model-a declined this request"},
                    "no",
                    1,
                    {}},
        AttemptCase{"ALengthStopFailsEvenWithText",
                    Reach::Remote,
                    {reply({text("most of it"), stop("max_tokens")})},
                    {ChunkStatus::Failed, "too_large",
                     "the reply reached its length limit before it was finished. Raise Longest reply in Settings "
                     "(or choose a larger model), then resume"},
                    "most of it",
                    1,
                    {}},
        AttemptCase{"WhiteSpaceOnlyIsAnEmptyReply",
                    Reach::Remote,
                    {reply({text(" \n "), stop()})},
                    {ChunkStatus::Failed, "empty_reply",
                     "the model sent back no text. Resume to ask again, or choose another model"},
                    " \n ",
                    1,
                    {}}),
    [](const auto& info) { return info.param.name; });

// Sixty seconds is exactly the cap, which is still allowed; the table has 61 refused.
TEST(AttemptsLimits, ARetryAfterOfSixtySecondsIsWaitedWhenItEndsBeforeTheDeadline) {
  Rig rig;
  AttemptsSeen run = rig.run({refusal(error_of(AiErrorKind::RateLimited, 60)), reply({text("ok"), stop()})});
  EXPECT_EQ(run.result.outcome.kind, OutcomeKind::Complete);
  ASSERT_EQ(run.sent.size(), 2U);
  // The gap also holds the second the first send took to fail, hence at least 60 s and not
  // exactly.
  EXPECT_GE(run.sent[1].at - run.sent[0].at, 60s);
  EXPECT_EQ(retries_of(run), (std::vector<ProgressRetrying>{{60s, 1, AiErrorKind::RateLimited}}));
}

TEST(AttemptsLimits, ARetryThatWouldEndAfterTheDeadlineIsNotMade) {
  Rig rig;
  // 850 s pass before the overload; a wait of 60 s would end after the 900 s deadline.
  AttemptsSeen run = rig.run({ScriptedAnswer{850s, error_of(AiErrorKind::RateLimited, 60), {}}, reply({text("ok"), stop()})});
  // The outcome is Failed and not TimedOut, because the rate limit arrived with about 50 s left
  // and stands as the reason.
  EXPECT_EQ(run.result.outcome.kind, OutcomeKind::Failed);
  EXPECT_EQ(run.sent.size(), 1U);
}

TEST(AttemptsLimits, AReplyPastFourMebibytesFailsAndKeepsWhatCameBefore) {
  Rig rig;
  // One byte short of the limit, so the next piece of two bytes would end one byte past it. That
  // piece is dropped whole, not cut to fit.
  const std::string almost(kLongestReplyBytes - 1, 'a');
  AttemptsSeen run = rig.run({reply({text(almost), text("bc"), stop()})});
  EXPECT_EQ(record_of(run, rig.settings),
            (OutcomeRecord{ChunkStatus::Failed, "provider_error", "the reply grew far beyond its limit"}));
  EXPECT_EQ(run.result.reply.text.size(), almost.size());
}

// The key comes once split over two pieces and once whole, so replacing it piece by piece would
// miss the first. The stored text has 19 characters, and the last report must count those and not
// the longer text that was sent.
TEST(AttemptsLimits, AKeyEchoedInTheReplyIsStoredAndCountedAsTheMarker) {
  Rig rig;
  rig.keys.put(key_account("c1"), std::string(stored_key_text("http://127.0.0.1:9", kKey, false).view()));
  AttemptsSeen run = rig.run({reply({text("it is k-qua"), text("rtz-7781, "), text("k-quartz-7781"), text("."), stop()})},
                    true);
  ASSERT_EQ(run.sent.size(), 1U);
  EXPECT_EQ(run.sent[0].key, std::string(kKey));
  EXPECT_EQ(run.result.reply.text, "it is [key], [key].");
  ASSERT_FALSE(run.reports.empty());
  EXPECT_EQ(std::get<ProgressText>(run.reports.back().kind).chars, std::string("it is [key], [key].").size());
  // A save may fall between the two halves of the split key, so even its first characters must be
  // absent from what is saved.
  for (const auto& save : run.saves) EXPECT_EQ(save.text.find("k-q"), std::string::npos) << save.text;
}

// Each piece is one character of four bytes in UTF-8, so counting bytes would give 12 instead of
// 3. Each piece also brings a report of its own.
TEST(AttemptsLimits, TextReportsCountCharactersNotBytes) {
  Rig rig;
  AttemptsSeen run = rig.run({reply({text("\U0001F600"), text("\U0001F601"), text("\U0001F602"), stop()})});
  ASSERT_EQ(run.reports.size(), 3U);
  EXPECT_EQ(std::get<ProgressText>(run.reports.back().kind).chars, 3U);
  EXPECT_EQ(run.reports.back().chunk_id, "r1");
}

// The provider asks for a key while the store is empty. The key is loaded before the send, so the
// scripted reply is never reached.
TEST(AttemptsLimits, AMissingKeyFailsBeforeAnythingIsSent) {
  Rig rig;
  AttemptsSeen run = rig.run({reply({text("never"), stop()})}, true);
  EXPECT_EQ(record_of(run, rig.settings),
            (OutcomeRecord{ChunkStatus::Failed, "auth", "there is no key saved for this connection"}));
  EXPECT_TRUE(run.sent.empty());
}

// The word from the stop check goes into the record unchanged as its stop reason, with status
// Stopped and no error text.
TEST(AttemptsLimits, AStopCheckReasonCancelsBeforeSending) {
  Rig rig;
  rig.stop_reason = "source_changed";
  AttemptsSeen run = rig.run({reply({text("never"), stop()})});
  EXPECT_EQ(record_of(run, rig.settings), (OutcomeRecord{ChunkStatus::Stopped, "source_changed", ""}));
  EXPECT_TRUE(run.sent.empty());
}

// Twelve pieces come one second apart, then the stream pauses for 20 s. A timer that kept running
// through the pause would save the same text again and break the check that each save is longer
// than the last.
TEST(AttemptsSaves, AtMostOneSaveEveryThreeSecondsAndOnlyOnGrowth) {
  Rig rig;
  std::vector<ScriptedItem> items(12, text("ab"));
  items.push_back(stop("end_turn", 20s));  // a long pause with nothing new
  AttemptsSeen run = rig.run({reply(items)});
  ASSERT_EQ(run.result.outcome.kind, OutcomeKind::Complete);
  ASSERT_GE(run.saves.size(), 2U);
  for (size_t i = 1; i < run.saves.size(); ++i) {
    EXPECT_GE(run.saves[i].at - run.saves[i - 1].at, 3s);
    EXPECT_GT(run.saves[i].text.size(), run.saves[i - 1].text.size());
  }
  EXPECT_LE(run.saves.size(), 5U);  // 12 s of text at 3 s apart, none in the pause
}

// The gaps of 4 s are longer than the 3 s between saves, so a save falls due while the reply is
// still streaming.
TEST(AttemptsSaves, ASaveFindingTheRowEndedEndsTheAttemptsAlreadyEnded) {
  Rig rig;
  rig.save_answer = [] { return Result<bool>(false); };
  AttemptsSeen run = rig.run({reply({text("a", 4s), text("b", 4s), stop()})});
  EXPECT_EQ(run.result.outcome.kind, OutcomeKind::AlreadyEnded);
  // No record means there is nothing to write over how the row already ended.
  EXPECT_FALSE(outcome_record(run.result.outcome, "m", rig.settings));
}

TEST(AttemptsSaves, ASaveThatFailsFailsTheRequest) {
  Rig rig;
  rig.save_answer = [] { return Result<bool>(std::unexpected(CoreError::invalid(std::string(kClosingText)))); };
  AttemptsSeen run = rig.run({reply({text("a", 4s), text("b", 4s), stop()})});
  const OutcomeRecord record = record_of(run, rig.settings);
  EXPECT_EQ(record.stop_reason, "provider_error");
  EXPECT_TRUE(record.error.starts_with("the reply could not be saved: ")) << record.error;
  // The save fails before the second piece arrives, and the text received until then is still
  // handed back.
  EXPECT_EQ(run.result.reply.text, "a");
}

// The program itself busy for 150 s of the run's clock, past the 120 s idle
// limit, while the provider's next item has already come.
enum class BusyIn : uint8_t { FirstSave, FirstTextReport };

struct LateTakeCase {
  std::string name;
  BusyIn busy;
  std::vector<ScriptedItem> items;
  OutcomeRecord expected;
  std::string text;
};

class AttemptsTakeWhatCame : public ::testing::TestWithParam<LateTakeCase> {};

TEST_P(AttemptsTakeWhatCame, BeforeJudgingTheIdleLimit) {
  const LateTakeCase& c = GetParam();
  Rig rig;
  // Atomic because the callbacks run on the run's thread while the test's thread reads the flag
  // afterwards.
  std::atomic<bool> busy_yet = false;
  auto dawdle = [&] {
    // The exchange lets the first call alone sleep. Its 150 ms are 150 s to the run, more than the
    // 120 s idle limit.
    if (!busy_yet.exchange(true)) std::this_thread::sleep_for(150ms);
  };
  if (c.busy == BusyIn::FirstSave) {
    rig.save_answer = [&] {
      dawdle();
      return Result<bool>(true);
    };
  } else {
    rig.on_report = [&](const RunProgress& progress) {
      if (std::holds_alternative<ProgressText>(progress.kind)) dawdle();
    };
  }
  AttemptsSeen run = rig.run({reply(c.items)});
  // Without this a run that never reached the slow callback would pass without having tested
  // anything.
  ASSERT_TRUE(busy_yet);
  EXPECT_GT(run.took, rig.settings.idle_timeout);
  EXPECT_EQ(record_of(run, rig.settings), c.expected);
  EXPECT_EQ(run.result.reply.text, c.text);
}

// In the first two rows the next item is waiting when the program gets back, and must be taken
// although the idle limit has passed. The third row has nothing waiting, so the same delay must
// still end in the silence failure.
INSTANTIATE_TEST_SUITE_P(
    Table, AttemptsTakeWhatCame,
    ::testing::Values(
        LateTakeCase{"AfterASlowSave",
                     BusyIn::FirstSave,
                     {text("a"), text("b", 2s), stop()},
                     {ChunkStatus::Complete, "end_turn", ""},
                     "ab"},
        LateTakeCase{"AfterASlowTextReport",
                     BusyIn::FirstTextReport,
                     {text("a"), text("b"), stop()},
                     {ChunkStatus::Complete, "end_turn", ""},
                     "ab"},
        LateTakeCase{"ASilentStreamStillFailsAfterASlowSave",
                     BusyIn::FirstSave,
                     {text("a"), {0s, Silence{}}},
                     {ChunkStatus::Failed, "network", kSilent},
                     "a"}),
    [](const auto& info) { return info.param.name; });

// The send never answers, and an endpoint on this computer may stay silent until the deadline. A
// cancel after 30 s of the run's clock is therefore what ends it before 900 s.
TEST(AttemptsCancel, WhileSending) {
  Rig rig;
  std::thread stopper([&] {
    std::this_thread::sleep_for(30ms);
    rig.channel.sender->send("cancelled");
  });
  AttemptsSeen run = rig.run({ScriptedAnswer{0s, std::nullopt, {}, true}});
  // The thread uses the rig by reference, so it has to end before the rig goes.
  stopper.join();
  EXPECT_EQ(record_of(run, rig.settings), (OutcomeRecord{ChunkStatus::Stopped, "cancelled", ""}));
  EXPECT_LT(run.took, 900s);
}

// The cancel is sent from inside the first text report, so it is waiting before the next piece,
// due a second later, can be taken.
TEST(AttemptsCancel, WhileStreamingKeepsTheText) {
  Rig rig;
  rig.on_report = [&](const RunProgress& progress) {
    if (std::holds_alternative<ProgressText>(progress.kind)) rig.channel.sender->send("quit");
  };
  AttemptsSeen run = rig.run({reply({text("so far"), text("never")})});
  EXPECT_EQ(record_of(run, rig.settings), (OutcomeRecord{ChunkStatus::Stopped, "quit", ""}));
  EXPECT_EQ(run.result.reply.text, "so far");
}

// The report of a retry comes before its wait, so the cancel meets the 60 s wait at its start.
// Ending in less than 60 s shows that the wait was broken off, and the single send that no second
// attempt followed.
TEST(AttemptsCancel, WhileWaitingToRetry) {
  Rig rig;
  rig.on_report = [&](const RunProgress& progress) {
    if (std::holds_alternative<ProgressRetrying>(progress.kind)) rig.channel.sender->send("key_removed");
  };
  AttemptsSeen run = rig.run({refusal(error_of(AiErrorKind::RateLimited, 60)), reply({text("never"), stop()})});
  EXPECT_EQ(record_of(run, rig.settings), (OutcomeRecord{ChunkStatus::Stopped, "key_removed", ""}));
  EXPECT_EQ(run.sent.size(), 1U);
  EXPECT_LT(run.took, 60s);
}

// Dropping the sender without a word must end the run as a cancel would; otherwise a send that
// never answers would hold it until the deadline.
TEST(AttemptsCancel, ASenderGoneReadsCancelled) {
  Rig rig;
  std::thread stopper([&] {
    std::this_thread::sleep_for(30ms);
    rig.channel.sender.reset();
  });
  AttemptsSeen run = rig.run({ScriptedAnswer{0s, std::nullopt, {}, true}});
  stopper.join();
  EXPECT_EQ(record_of(run, rig.settings), (OutcomeRecord{ChunkStatus::Stopped, "cancelled", ""}));
}

}  // namespace
}  // namespace mor::ai
