// The limits every conversion request runs under. Fixed values; the run
// gives each its role, and the first also bounds a whole model list.
#pragma once

#include <chrono>
#include <cstdint>

namespace mor::ai {

struct RequestSettings {
  std::chrono::seconds idle_timeout{120};
  std::chrono::seconds reply_deadline{900};
  std::chrono::seconds save_interval{3};
  std::chrono::seconds first_retry_wait{2};
  std::chrono::seconds second_retry_wait{8};
  std::chrono::seconds retry_after_cap{60};
  uint32_t max_retries = 2;
};

}  // namespace mor::ai
