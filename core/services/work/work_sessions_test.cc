/*
 * Drives the work timer through its public actions against a test vault and compares what the
 * tables then hold. The main test replays lists of timed steps, and renders sessions and intervals
 * as short strings so that a whole outcome is one comparison. The others cover what such a list
 * can't show: the status and its JSON, the recovery result, heartbeat order, a closing vault and
 * rollback. Times are passed in explicitly, so a clock set back is simply a later step with a
 * smaller time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/json.h"
#include "core/services/work/work_operations.h"
#include "core/testing/vault_test.h"

namespace mor {
namespace {

using testing::must_exec;

// Times are in milliseconds. T is an arbitrary start, large enough that steps before or after it
// stay positive.
constexpr int64_t T = 1'000'000'000;
constexpr int64_t kMin = 60'000;

// ForgetHeartbeat is no timer action: it edits the table directly to set up a session without a
// beat.
enum class Op { Deep, Shallow, Pause, Resume, Stop, Recover, Beat, ForgetHeartbeat };

struct Step {
  Op op;
  int64_t at;
};

// The name is printed with each failure, as the cases share one test body and would otherwise be
// hard to tell apart.
struct Case {
  std::string name;
  std::vector<Step> steps;
  // "mode state started ended duration reason", one per session in start order.
  std::string sessions;
  // "start-end" per interval in start order ("open" while running).
  std::string intervals;
};

class WorkSessions : public testing::VaultTest {
 protected:
  Status run(const Step& s) {
    // There is no default branch, so a compiler that warns about unhandled enumerators can point
    // out an Op added without a case.
    switch (s.op) {
      case Op::Deep: return start_work(vault_, WorkMode::Deep, s.at);
      case Op::Shallow: return start_work(vault_, WorkMode::Shallow, s.at);
      case Op::Pause: return pause_work_session(vault_, s.at);
      case Op::Resume: return resume_work(vault_, s.at);
      case Op::Stop: return stop_work(vault_, s.at);
      case Op::Beat: return beat_work_heartbeat(vault_, s.at);
      case Op::Recover: {
        // Recovery also gives the session it stopped. Only success or failure matters to a step,
        // so the value is dropped here and checked in a test of its own.
        auto r = recover_work_sessions(vault_, s.at);
        if (!r) return fail(r.error());
        return {};
      }
      // The step's time is ignored, which is why the cases pass 0 for it.
      case Op::ForgetHeartbeat: must_exec(db(), "UPDATE work_sessions SET heartbeat_at = NULL"); return {};
    }
    return {};
  }
  std::string sessions() {
    // In SQL, joining text with NULL gives NULL, which would drop the session from the list, so
    // the nullable columns become "-" first. The outer coalesce covers an empty table, where
    // group_concat gives NULL. Sessions with the same start are ordered by rowid.
    return text("SELECT coalesce(group_concat(mode || ' ' || state || ' ' || started_at || ' ' || "
                "coalesce(ended_at, '-') || ' ' || duration_ms || ' ' || coalesce(stop_reason, '-'), '; '), '') "
                "FROM (SELECT * FROM work_sessions ORDER BY started_at, rowid)");
  }
  std::string intervals() {
    // An interval without an end shows as "open". A deleted interval leaves no trace, so an
    // expected "" means that no row is left.
    return text("SELECT coalesce(group_concat(started_at || '-' || coalesce(ended_at, 'open'), ' '), '') "
                "FROM (SELECT * FROM work_intervals ORDER BY started_at)");
  }
  // Gives -1 both when there is no session and when no session has a heartbeat. With several
  // sessions it is the latest beat among them.
  int64_t heartbeat() { return count("SELECT coalesce(max(heartbeat_at), -1) FROM work_sessions"); }
};

std::string at(int64_t t) { return std::to_string(t); }

TEST_F(WorkSessions, EachSequenceOfActionsLeavesItsSessionsAndIntervals) {
  // In the first case the intervals last 10 minutes each (0 to 10 and 15 to 25), so the duration
  // is 20 minutes although the session spans 25. In the last case the resume asked for at minute 2
  // opens at minute 10, the last activity. The pause at minute 3 lies before that start, so the
  // interval has no length and is deleted, and the duration stays at 10 minutes.
  const std::vector<Case> cases = {
      {"start, pause after 10 min, resume 5 min later, stop 10 min after",
       {{Op::Deep, T}, {Op::Pause, T + 10 * kMin}, {Op::Resume, T + 15 * kMin}, {Op::Stop, T + 25 * kMin}},
       "deep stopped " + at(T) + " " + at(T + 25 * kMin) + " " + at(20 * kMin) + " stopped",
       at(T) + "-" + at(T + 10 * kMin) + " " + at(T + 15 * kMin) + "-" + at(T + 25 * kMin)},
      {"a pause in the interval's first millisecond deletes it",
       {{Op::Deep, T}, {Op::Pause, T}},
       "deep paused " + at(T) + " - 0 -", ""},
      {"switching stops the old mode and the new one begins where it ended",
       {{Op::Deep, T}, {Op::Shallow, T + 5 * kMin}},
       "deep stopped " + at(T) + " " + at(T + 5 * kMin) + " " + at(5 * kMin) + " switched; shallow running " +
           at(T + 5 * kMin) + " - 0 -",
       at(T) + "-" + at(T + 5 * kMin) + " " + at(T + 5 * kMin) + "-open"},
      {"switching with the clock behind continues at the old session's end",
       {{Op::Deep, T}, {Op::Pause, T + 5 * kMin}, {Op::Shallow, T + 3 * kMin}},
       "deep stopped " + at(T) + " " + at(T + 5 * kMin) + " " + at(5 * kMin) + " switched; shallow running " +
           at(T + 5 * kMin) + " - 0 -",
       at(T) + "-" + at(T + 5 * kMin) + " " + at(T + 5 * kMin) + "-open"},
      {"starting the paused mode resumes the same session",
       {{Op::Deep, T}, {Op::Pause, T + kMin}, {Op::Deep, T + 2 * kMin}},
       "deep running " + at(T) + " - " + at(kMin) + " -",
       at(T) + "-" + at(T + kMin) + " " + at(T + 2 * kMin) + "-open"},
      {"starting the running mode again changes nothing",
       {{Op::Deep, T}, {Op::Deep, T + kMin}},
       "deep running " + at(T) + " - 0 -", at(T) + "-open"},
      {"pause, resume and stop with nothing current change nothing",
       {{Op::Pause, T}, {Op::Resume, T + 1}, {Op::Stop, T + 2}}, "", ""},
      {"resuming a running session and pausing a paused one change nothing",
       {{Op::Deep, T}, {Op::Resume, T + kMin}, {Op::Pause, T + 2 * kMin}, {Op::Pause, T + 3 * kMin}},
       "deep paused " + at(T) + " - " + at(2 * kMin) + " -", at(T) + "-" + at(T + 2 * kMin)},
      {"stopping a paused session ends it at the stop",
       {{Op::Deep, T}, {Op::Pause, T + kMin}, {Op::Stop, T + 4 * kMin}},
       "deep stopped " + at(T) + " " + at(T + 4 * kMin) + " " + at(kMin) + " stopped", at(T) + "-" + at(T + kMin)},
      {"the program dies 20 s after a beat: recovery stops it at that beat",
       {{Op::Deep, T}, {Op::Beat, T + 30'000}, {Op::Beat, T + 60'000}, {Op::Recover, T + 80'000}},
       "deep stopped " + at(T) + " " + at(T + 60'000) + " 60000 recovered", at(T) + "-" + at(T + 60'000)},
      {"a session without a heartbeat is recovered at its interval's start",
       {{Op::Deep, T}, {Op::ForgetHeartbeat, 0}, {Op::Recover, T + 80'000}},
       "deep stopped " + at(T) + " " + at(T) + " 0 recovered", ""},
      {"a heartbeat after now (the clock set back) is cut at now",
       {{Op::Deep, T}, {Op::Beat, T + 60'000}, {Op::Recover, T + 20'000}},
       "deep stopped " + at(T) + " " + at(T + 20'000) + " 20000 recovered", at(T) + "-" + at(T + 20'000)},
      {"a paused session survives a restart and counts nothing meanwhile",
       {{Op::Deep, T}, {Op::Pause, T + 10 * kMin}, {Op::Recover, T + 60 * kMin}},
       "deep paused " + at(T) + " - " + at(10 * kMin) + " -", at(T) + "-" + at(T + 10 * kMin)},
      {"with the clock set back a new session starts at the last activity",
       {{Op::Deep, T}, {Op::Stop, T + 10 * kMin}, {Op::Shallow, T + 5 * kMin}},
       "deep stopped " + at(T) + " " + at(T + 10 * kMin) + " " + at(10 * kMin) + " stopped; shallow running " +
           at(T + 10 * kMin) + " - 0 -",
       at(T) + "-" + at(T + 10 * kMin) + " " + at(T + 10 * kMin) + "-open"},
      {"with the clock set back a resume starts at the last activity and a pause before it deletes the interval",
       {{Op::Deep, T}, {Op::Pause, T + 10 * kMin}, {Op::Resume, T + 2 * kMin}, {Op::Pause, T + 3 * kMin}},
       "deep paused " + at(T) + " - " + at(10 * kMin) + " -", at(T) + "-" + at(T + 10 * kMin)},
  };
  for (const Case& c : cases) {
    // The cases share one database, so each begins by emptying both tables. Rows left over would
    // appear in the next case's strings.
    must_exec(db(), "DELETE FROM work_intervals; DELETE FROM work_sessions;");
    for (const Step& s : c.steps) {
      auto done = run(s);
      // A failed step ends the whole test, since the later steps build on it. The comparisons
      // below use EXPECT, so one wrong outcome doesn't hide the other cases.
      ASSERT_TRUE(done) << c.name << ": " << done.error().display();
    }
    EXPECT_EQ(sessions(), c.sessions) << c.name;
    EXPECT_EQ(intervals(), c.intervals) << c.name;
  }
  // Checked once after the loop, so it covers the steps of all cases together.
  EXPECT_EQ(count("SELECT count(*) FROM change_log"), 0) << "the timer records no changes";
  EXPECT_TRUE(batches_.empty()) << "and announces none";
}

TEST_F(WorkSessions, TheStatusHoldsTheCurrentAndTheLastStoppedSessionOfThisDevice) {
  // Another device's sessions are not this device's status.
  must_exec(db(), "INSERT INTO work_sessions(id, mode, state, started_at, ended_at, duration_ms, stop_reason, device_id) "
                  "VALUES ('x1', 'shallow', 'stopped', 1, 9000000000000, 5, 'stopped', 'elsewhere'), "
                  "('x2', 'shallow', 'running', 2, NULL, 0, NULL, 'elsewhere')");
  // The foreign stopped session ends at 9'000'000'000'000, long after T, and the other foreign one
  // is running. Either would show up in the status if sessions were not chosen by device.
  ASSERT_TRUE(start_work(vault_, WorkMode::Deep, T));
  ASSERT_TRUE(start_work(vault_, WorkMode::Shallow, T + kMin));
  auto status = load_work_status(vault_);
  ASSERT_TRUE(status) << status.error().display();
  ASSERT_TRUE(status->current && status->last);
  OrderedJson json = work_status_json(*status);
  // The ids are not known beforehand, so they are taken from the status and put into the expected
  // text.
  const std::string current_id = status->current->id, last_id = status->last->id;
  // Comparing the text also fixes the order of the keys, which a comparison of parsed objects
  // might let pass.
  EXPECT_EQ(dump_compact(json),
            "{\"current\":{\"id\":\"" + current_id + "\",\"mode\":\"shallow\",\"state\":\"running\",\"started_at\":" +
                at(T + kMin) + ",\"ended_at\":null,\"duration_ms\":0,\"running_since\":" + at(T + kMin) +
                ",\"stop_reason\":null},\"last\":{\"id\":\"" + last_id +
                "\",\"mode\":\"deep\",\"state\":\"stopped\",\"started_at\":" + at(T) + ",\"ended_at\":" +
                at(T + kMin) + ",\"duration_ms\":" + at(kMin) + ",\"running_since\":null,\"stop_reason\":\"switched\"}}");

  // The shallow session now ends at minute 2 and the deep one ended at minute 1, so the former
  // replaces the latter as last.
  ASSERT_TRUE(stop_work(vault_, T + 2 * kMin));
  status = load_work_status(vault_);
  ASSERT_TRUE(status);
  EXPECT_FALSE(status->current);
  ASSERT_TRUE(status->last);
  EXPECT_EQ(status->last->id, current_id) << "the latest stop is the last session";
}

TEST_F(WorkSessions, RecoveryGivesTheSessionItStoppedAndTheStatusThenHasItAsLast) {
  // With nothing to recover the call still succeeds: the outer result holds a value, and the
  // optional inside it is empty.
  auto none = recover_work_sessions(vault_, T);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  ASSERT_TRUE(start_work(vault_, WorkMode::Shallow, T));
  ASSERT_TRUE(beat_work_heartbeat(vault_, T + 30'000));
  // Recovery comes at 50 seconds but the last beat was at 30, so the session ends at 30. The 20
  // seconds after the beat are not counted.
  auto stopped = recover_work_sessions(vault_, T + 50'000);
  ASSERT_TRUE(stopped) << stopped.error().display();
  ASSERT_TRUE(*stopped);
  EXPECT_EQ((*stopped)->state, WorkState::Stopped);
  EXPECT_EQ((*stopped)->ended_at, T + 30'000);
  EXPECT_EQ((*stopped)->stop_reason, "recovered");
  // The returned session shows the state after the stop, with its interval no longer open.
  EXPECT_EQ((*stopped)->running_since, std::nullopt);
  auto status = load_work_status(vault_);
  ASSERT_TRUE(status);
  EXPECT_FALSE(status->current);
  ASSERT_TRUE(status->last);
  EXPECT_EQ(status->last->id, (*stopped)->id);
}

TEST_F(WorkSessions, TheHeartbeatNeverMovesBackAndLeavesOtherStatesAlone) {
  ASSERT_TRUE(start_work(vault_, WorkMode::Deep, T));
  ASSERT_TRUE(beat_work_heartbeat(vault_, T + 60'000));
  // An earlier beat is not an error. It succeeds and leaves the later value standing.
  ASSERT_TRUE(beat_work_heartbeat(vault_, T + 30'000));
  EXPECT_EQ(heartbeat(), T + 60'000);
  // The pause sets the heartbeat to its own time. The 90'000 expected below comes from it, as no
  // beat was sent at that moment.
  ASSERT_TRUE(pause_work_session(vault_, T + 90'000));
  ASSERT_TRUE(beat_work_heartbeat(vault_, T + 120'000));
  EXPECT_EQ(heartbeat(), T + 90'000) << "a paused session has no beat";
}

TEST_F(WorkSessions, ABeatThatLosesToAConcurrentPauseChangesNothing) {
  ASSERT_TRUE(start_work(vault_, WorkMode::Deep, T));
  // The beat saw the session running; a pause commits before its write.
  ASSERT_TRUE(pause_work_session(vault_, T + 10'000));
  // Calls the write step directly, after the pause, to reproduce the interleaving in one thread.
  // The write has to check the state itself, as an earlier look at the session may be outdated by
  // then.
  ASSERT_TRUE(write_work_heartbeat(vault_, T + 30'000));
  EXPECT_EQ(heartbeat(), T + 10'000);
  // The duration is the 10 seconds up to the pause, so the late beat added no time either.
  EXPECT_EQ(sessions(), "deep paused " + at(T) + " - 10000 -");
}

TEST_F(WorkSessions, AClosingVaultRefusesEveryWriteAndABeatGetsTheRefusal) {
  ASSERT_TRUE(start_work(vault_, WorkMode::Deep, T));
  // Both tables are captured before closing, so that a partial write by any refused action would
  // show in the final comparison.
  const std::string before = sessions() + "|" + intervals();
  close_vault(*vault_.shared);
  const std::string refusal = "invalid input: Moraine is closing and is not saving anything new";
  // A braced list is evaluated from left to right, and all five actions have run before the first
  // check in the loop body.
  for (const Status& s : {start_work(vault_, WorkMode::Shallow, T + 1), pause_work_session(vault_, T + 2),
                          resume_work(vault_, T + 3), stop_work(vault_, T + 4),
                          beat_work_heartbeat(vault_, T + 30'000)}) {
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().display(), refusal);
  }
  // Recovery is checked apart from the others because its result also carries a session and does
  // not fit the list of Status values.
  auto recovered = recover_work_sessions(vault_, T + 5);
  ASSERT_FALSE(recovered);
  EXPECT_EQ(recovered.error().display(), refusal);
  EXPECT_EQ(sessions() + "|" + intervals(), before);
}

TEST_F(WorkSessions, TimesComeFromTheCallerNotTheClockOverride) {
  // The fixture sets an override; the timer still stamps the time it is given.
  ASSERT_TRUE(start_work(vault_, WorkMode::Deep, T));
  // Starting stamps the same time twice: as the session's start and as its first heartbeat. A
  // session that dies before any beat therefore still has a time to be recovered at.
  EXPECT_EQ(count("SELECT started_at FROM work_sessions"), T);
  EXPECT_EQ(count("SELECT heartbeat_at FROM work_sessions"), T);
}

TEST_F(WorkSessions, AFailedStepRollsTheWholeActionBack) {
  ASSERT_TRUE(start_work(vault_, WorkMode::Deep, T));
  // RAISE(ABORT) undoes only the refused INSERT and leaves the transaction open. Undoing whatever
  // the switch had already written for the deep session is therefore up to the action's own
  // rollback.
  must_exec(db(), "CREATE TEMP TRIGGER refuse_new BEFORE INSERT ON work_sessions BEGIN SELECT RAISE(ABORT, 'refused'); END");
  auto switched = start_work(vault_, WorkMode::Shallow, T + kMin);
  ASSERT_FALSE(switched);
  EXPECT_EQ(switched.error().code(), "database");
  EXPECT_EQ(sessions(), "deep running " + at(T) + " - 0 -") << "the deep session was not stopped";
  // The interval is still open too, so the deep session goes on as if no switch had been tried.
  EXPECT_EQ(intervals(), at(T) + "-open");
}

}  // namespace
}  // namespace mor
