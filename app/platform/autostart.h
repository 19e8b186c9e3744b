// Starting the program when the user logs in: the per-user start-up entry,
// which starts the program with `--hidden` where a tray can bring its window
// back, else with the window shown. It outlives the program.
#pragma once

#include <expected>
#include <string>

namespace mor::app {

// How a start at login comes up: in the tray (`--hidden`) or with the window shown.
enum class LoginStart { hidden, shown };

class Autostart {
 public:
  virtual ~Autostart() = default;

  // Failures carry a reason for the user.
  virtual std::expected<bool, std::string> is_enabled() = 0;
  virtual std::expected<void, std::string> enable(LoginStart start) = 0;
  virtual std::expected<void, std::string> disable() = 0;
};

}  // namespace mor::app
