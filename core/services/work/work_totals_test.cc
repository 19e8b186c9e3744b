/*
 * Checks how work intervals are summed into days, mostly from rows inserted directly so that each
 * interval, device and heartbeat can be chosen freely. A helper writes a session with its
 * intervals, and another runs work_totals and renders the days as text in minutes. The last test
 * lets the timer write the rows instead, to show that both sides agree on what is stored.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/services/work/work_operations.h"
#include "core/services/work/work_totals.h"
#include "core/testing/vault_test.h"

namespace mor {
namespace {

using testing::must_exec;

constexpr int64_t kMin = 60'000;
constexpr int64_t kDay = 24 * 60 * kMin;
// A whole multiple of kDay, so bounds built by adding days fall on midnights too.
constexpr int64_t D = 20'000 * kDay;  // a midnight

class WorkTotals : public testing::VaultTest {
 protected:
  // A session of this device ("dev") or another with the given intervals (end -1: still open).
  void session(std::string_view id, std::string_view mode, std::string_view device,
               std::vector<std::pair<int64_t, int64_t>> intervals, std::optional<int64_t> heartbeat = std::nullopt) {
    // Only the last interval decides whether the session is running, so an open one must come
    // last. At least one interval is needed, as the session's start is taken from the first.
    const bool open = !intervals.empty() && intervals.back().second < 0;
    must_exec(db(), "INSERT INTO work_sessions(id, mode, state, started_at, ended_at, heartbeat_at, device_id) "
                    "VALUES ('" + std::string(id) + "', '" + std::string(mode) + "', '" +
                        (open ? "running" : "stopped") + "', " + std::to_string(intervals.front().first) + ", " +
                        (open ? "NULL" : std::to_string(intervals.back().second)) + ", " +
                        (heartbeat ? std::to_string(*heartbeat) : "NULL") + ", '" + std::string(device) + "')");
    for (auto [from, to] : intervals)
      must_exec(db(), "INSERT INTO work_intervals(session_id, started_at, ended_at) VALUES ('" + std::string(id) +
                          "', " + std::to_string(from) + ", " + (to < 0 ? "NULL" : std::to_string(to)) + ")");
  }
  // "deep/shallow" in minutes per day, days apart by spaces.
  std::string minutes(std::vector<int64_t> bounds, int64_t now) {
    auto days = work_totals(vault_, bounds, now);
    // A refusal is returned as text, so a failed comparison shows the reason.
    if (!days) return days.error().display();
    std::string out;
    for (const DayTotal& d : *days) {
      out += (out.empty() ? "" : " ") + std::to_string(d.deep_ms / kMin) + "/" + std::to_string(d.shallow_ms / kMin);
      // The division above drops fractions of a minute. This makes sure that none were hidden.
      EXPECT_EQ(d.deep_ms % kMin + d.shallow_ms % kMin, 0);
    }
    return out;
  }
};

TEST_F(WorkTotals, IntervalsAreCutAtTheDayBounds) {
  // 23:30 to 00:30 across a midnight, deep; shallow on the second day from 10:00 to 10:45.
  session("a", "deep", "dev", {{D - 30 * kMin, D + 30 * kMin}});
  session("b", "shallow", "dev", {{D + 600 * kMin, D + 645 * kMin}});
  // Touching the range only at its ends: not counted.
  session("c", "deep", "dev", {{D - kDay - 60 * kMin, D - kDay}});
  session("d", "shallow", "dev", {{D + kDay, D + kDay + 60 * kMin}});
  // The first interval gives 30 minutes to each side of the midnight. The session ending exactly
  // at the first bound and the one starting exactly at the last bound add nothing, since each day
  // includes its start but not its end.
  EXPECT_EQ(minutes({D - kDay, D, D + kDay}, D + 2 * kDay), "30/0 30/45");
  // A day without work still has its bounds.
  auto days = work_totals(vault_, std::vector<int64_t>{D + 2 * kDay, D + 3 * kDay}, D + 4 * kDay);
  ASSERT_TRUE(days);
  ASSERT_EQ(days->size(), 1u);
  EXPECT_EQ((*days)[0].from, D + 2 * kDay);
  EXPECT_EQ((*days)[0].to, D + 3 * kDay);
  // Neither total can be negative, so a sum of 0 means that both are 0.
  EXPECT_EQ((*days)[0].deep_ms + (*days)[0].shallow_ms, 0);
}

TEST_F(WorkTotals, TheBoundsMustBeTwoTo401IncreasingValues) {
  const std::string refusal = "invalid input: the bounds of the days must be increasing, at least two and at most 401";
  // Builds n bounds one day apart, so only their number can make them unusable.
  auto of = [](size_t n) {
    std::vector<int64_t> b;
    b.reserve(n);
    for (size_t k = 0; k < n; ++k) b.push_back(D + int64_t(k) * kDay);
    return b;
  };
  struct Case {
    std::vector<int64_t> bounds;
    bool accepted;
  };
  // The limit counts bounds, not days: 401 bounds make 400 days. Two equal bounds are refused like
  // decreasing ones, as they would enclose an empty day.
  for (const Case& c : {Case{of(1), false}, Case{of(2), true}, Case{of(401), true}, Case{of(402), false},
                        Case{{D, D + kDay, D + kDay}, false}, Case{{D, D - 1}, false}, Case{{}, false}}) {
    auto days = work_totals(vault_, c.bounds, D);
    EXPECT_EQ(days.has_value(), c.accepted) << c.bounds.size();
    if (days) EXPECT_EQ(days->size(), c.bounds.size() - 1);
    else EXPECT_EQ(days.error().display(), refusal);
  }
}

TEST_F(WorkTotals, AnOpenIntervalOfThisDeviceCountsToNow) {
  session("a", "deep", "dev", {{D + 60 * kMin, -1}});
  EXPECT_EQ(minutes({D, D + kDay}, D + 90 * kMin), "30/0");
  EXPECT_EQ(minutes({D, D + kDay}, D + 100 * kMin), "40/0") << "it grows with now";
  // The end of the open interval is taken as the later of now and its start, so it has no length
  // here instead of a negative one.
  EXPECT_EQ(minutes({D, D + kDay}, D + 30 * kMin), "0/0") << "now before its start counts nothing";
}

TEST_F(WorkTotals, AnotherDevicesOpenIntervalCountsOnlyToItsLastHeartbeat) {
  // Left running elsewhere (or under an old device id): it stops growing at its last beat.
  session("x", "shallow", "elsewhere", {{D + 60 * kMin, -1}}, D + 75 * kMin);
  // Without a heartbeat the interval ends at its own start, so no deep minutes appear below. The
  // other session counts from minute 60 to its beat at minute 75.
  session("y", "deep", "elsewhere-too", {{D + 120 * kMin, -1}});
  EXPECT_EQ(minutes({D, D + kDay}, D + 600 * kMin), "0/15");
  EXPECT_EQ(minutes({D + kDay, D + 2 * kDay}, D + 3 * kDay), "0/0") << "nothing added to later days";
}

TEST_F(WorkTotals, TheRunningSessionOfThisDeviceIsCountedAsTheTimerWroteIt) {
  // Deep runs from minute 10 to 20. The switch at minute 30 opens the shallow interval, which
  // counts 5 minutes up to now. That it counts to now also shows that the timer stores the device
  // id the totals compare with.
  ASSERT_TRUE(start_work(vault_, WorkMode::Deep, D + 10 * kMin));
  ASSERT_TRUE(pause_work_session(vault_, D + 20 * kMin));
  ASSERT_TRUE(start_work(vault_, WorkMode::Shallow, D + 30 * kMin));
  EXPECT_EQ(minutes({D, D + kDay}, D + 35 * kMin), "10/5");
}

}  // namespace
}  // namespace mor
