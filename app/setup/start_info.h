// What the program's start hands to setup, consumed once.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace mor::app {

struct StartInfo {
  // Why the tutorial's folders are unusable; setup stops on it.
  std::optional<std::string> tutorial_error;
  // Present exactly in tutorial mode: the folder that holds `tutorial`.
  std::optional<std::filesystem::path> tutorial_base;
};

}  // namespace mor::app
