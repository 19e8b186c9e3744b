// Starting the program when the user logs in: the per-user start-up entry,
// which starts the program with `--hidden`. It outlives the program.
#pragma once

#include <expected>
#include <string>

namespace mor::app {

class Autostart {
 public:
  virtual ~Autostart() = default;

  // Failures carry a reason for the user.
  virtual std::expected<bool, std::string> is_enabled() = 0;
  virtual std::expected<void, std::string> enable() = 0;
  virtual std::expected<void, std::string> disable() = 0;
};

}  // namespace mor::app
