/*
 * Checks the event payload as exact text, so key order, nulls and the words for stage, reason and
 * status are pinned together. One parameterized test compares the JSON for a table of progress
 * reports. Two more drive the callback against a fake shell, once alive and once already
 * destroyed.
 */
#include "app/commands/conversion_event.h"

#include <gtest/gtest.h>

#include "app/commands/fake_shell_services.h"

namespace mor::app {
namespace {

using namespace std::chrono_literals;

struct EventCase {
  std::string name;
  ai::RunProgress progress;
  std::string json;
};

class ConversionEvents : public ::testing::TestWithParam<EventCase> {};

// Mapping and writing run as one chain, so a change in either shows up as a text difference.
TEST_P(ConversionEvents, AreWrittenWithTheirKeysInOrder) {
  EXPECT_EQ(conversion_event_json(to_conversion_event(GetParam().progress)), GetParam().json);
}

// A report about one request, with chunk id and stage both filled in. The finished reports are
// built in full below because theirs are absent.
ai::RunProgress of_request(uint64_t seq, ai::RunProgressKind kind, ChunkStage stage = ChunkStage::Map) {
  return {"g1", "r1", stage, seq, std::move(kind)};
}

// The closing lambda names each test after its case, so case names must be unique and usable as
// identifiers. The wait of 30 s and 999,999 ns is one nanosecond short of 30,001 ms and still
// expects 30000.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ConversionEvents,
    ::testing::Values(
        EventCase{"Started", of_request(0, ai::ProgressStarted{}),
                  R"({"generation_id":"g1","chunk_id":"r1","stage":"map","seq":0,"kind":"started"})"},
        EventCase{"Text", of_request(4, ai::ProgressText{3}, ChunkStage::Reduce),
                  R"({"generation_id":"g1","chunk_id":"r1","stage":"reduce","seq":4,"kind":"text","chars":3})"},
        EventCase{"RetryingAfterTheFirstWait",
                  of_request(1, ai::ProgressRetrying{2s, 1, ai::AiErrorKind::Overloaded}, ChunkStage::Write),
                  R"({"generation_id":"g1","chunk_id":"r1","stage":"write","seq":1,"kind":"retrying","attempt":1,)"
                  R"("wait_ms":2000,"because":"overloaded"})"},
        EventCase{"RetryingRoundsDownToWholeMilliseconds",
                  of_request(2, ai::ProgressRetrying{30s + 999'999ns, 2, ai::AiErrorKind::RateLimited}),
                  R"({"generation_id":"g1","chunk_id":"r1","stage":"map","seq":2,"kind":"retrying","attempt":2,)"
                  R"("wait_ms":30000,"because":"rate_limited"})"},
        EventCase{"Ended", of_request(7, ai::ProgressEnded{ChunkStatus::Stopped}),
                  R"({"generation_id":"g1","chunk_id":"r1","stage":"map","seq":7,"kind":"ended","status":"stopped"})"},
        EventCase{"Finished",
                  ai::RunProgress{"g1", std::nullopt, std::nullopt, 8, ai::ProgressFinished{ConversionStatus::Review}},
                  R"({"generation_id":"g1","chunk_id":null,"stage":null,"seq":8,"kind":"finished","status":"review"})"},
        EventCase{"FinishedPartlyApplied",
                  ai::RunProgress{"g1", std::nullopt, std::nullopt, 0,
                                  ai::ProgressFinished{ConversionStatus::PartlyApplied}},
                  R"({"generation_id":"g1","chunk_id":null,"stage":null,"seq":0,"kind":"finished",)"
                  R"("status":"partly_applied"})"}),
    [](const auto& info) { return info.param.name; });

TEST(ConversionEvent, GoesToTheMainWindowOnly) {
  auto shell = std::make_shared<FakeShellServices>(std::weak_ptr<ManagedStates>());
  ai::ConversionProgress progress = conversion_progress_to(shell);
  progress(ai::RunProgress{"g1", std::nullopt, std::nullopt, 0, ai::ProgressFinished{ConversionStatus::Failed}});
  // The fake records event name, window label and payload as one line, so comparing the whole list
  // also shows that no second window was sent the event.
  EXPECT_EQ(shell->shown(),
            (std::vector<std::string>{
                R"(mor://conversion main {"generation_id":"g1","chunk_id":null,"stage":null,"seq":0,"kind":"finished","status":"failed"})"}));
}

TEST(ConversionEvent, AShellThatIsGoneReceivesNothing) {
  auto shell = std::make_shared<FakeShellServices>(std::weak_ptr<ManagedStates>());
  ai::ConversionProgress progress = conversion_progress_to(shell);
  // Drops the owning pointer, so the lock in the callback comes back null. There is nothing left
  // to inspect: the test passes by returning without using the destroyed shell.
  shell.reset();
  progress(ai::RunProgress{"g1", std::nullopt, std::nullopt, 0, ai::ProgressFinished{ConversionStatus::Failed}});
}

}  // namespace
}  // namespace mor::app
