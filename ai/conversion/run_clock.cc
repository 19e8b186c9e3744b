/*
 * Gives the program one shared clock that reads the steady clock, so wake_at can return its moment
 * unchanged.
 */
#include "ai/conversion/run_clock.h"

namespace mor::ai {

namespace {

class SteadyRunClock final : public RunClock {
 public:
  time_point now() const override { return std::chrono::steady_clock::now(); }
  time_point wake_at(time_point moment) const override { return moment; }
};

}  // namespace

const RunClock& steady_run_clock() {
  static const SteadyRunClock clock;
  return clock;
}

}  // namespace mor::ai
