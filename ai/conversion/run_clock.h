// The clock a conversion's requests keep their time limits by. The program
// uses the steady clock itself; a test uses a faster one, so that waits of
// minutes pass in milliseconds while the limits keep their real values.
#pragma once

#include <chrono>

namespace mor::ai {

class RunClock {
 public:
  using time_point = std::chrono::steady_clock::time_point;

  virtual ~RunClock() = default;
  virtual time_point now() const = 0;
  // The moment of the steady clock by which `moment` of this clock has come.
  virtual time_point wake_at(time_point moment) const = 0;
};

const RunClock& steady_run_clock();

}  // namespace mor::ai
