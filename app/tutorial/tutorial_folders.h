// The tutorial's own folders under the base folder B:
//
//   B/tutorial/                     T, the tutorial folder
//   B/tutorial/vault/               the tutorial's vault
//   B/tutorial/config/              the tutorial's device.json
//   B/tutorial/webview/             the tutorial's page storage
//   B/tutorial/.moraine-tutorial    the marker; only its presence counts
//
// Nothing is removed or created in a T that is not clearly the tutorial's:
// T must be B/tutorial, not a link, and marked, missing or empty. The
// refusal texts are shown to the user as they are.
#pragma once

#include <cstdio>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "app/tutorial/remove_tree.h"

namespace mor::app {

inline constexpr std::string_view kTutorialMarkerName = ".moraine-tutorial";
inline constexpr std::string_view kTutorialMarkerText =
    "Moraine tutorial data. Safe to delete; your own data is not in this folder.\n";

// Paths compared component by component: repeated separators, a trailing
// separator and "." inside the path make no difference.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

// Nothing when T may be used as the tutorial folder of B, else the refusal.
std::expected<void, std::string> check_tutorial_folder(const std::filesystem::path& tutorial,
                                                       const std::filesystem::path& base);

struct ResetHooks {
  RetryHooks retry;
  // Where the note about page storage that could not be cleared goes.
  std::function<void(const std::string&)> warn = [](const std::string& line) {
    std::fputs((line + "\n").c_str(), stderr);
  };
};

// Empties the tutorial's vault (waiting up to 20 s for files held open),
// config (5 s) and page storage (20 s; failing there is only a warning).
// The marker and anything else in T stay. A missing T is nothing to reset.
// A vault folder that is a link is refused, nothing removed.
std::expected<void, std::string> reset_tutorial_folder(const std::filesystem::path& base,
                                                       const ResetHooks& hooks = {});

// Creates T with its parents and marks it (an existing marker is left as it
// is). Gives T, or the refusal.
std::expected<std::filesystem::path, std::string> prepare_tutorial_folder(const std::filesystem::path& base);

}  // namespace mor::app
