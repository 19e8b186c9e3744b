/*
 * Decides whether a folder may be treated as the tutorial's, then clears or creates it. Both reset
 * and prepare build the path from the base and go through the same check before they touch the
 * disk, so a refusal there leaves everything as it was. Reset then removes three subfolders in a
 * fixed order, each with its own time limit, and stops at the first failure except for the last
 * folder. Prepare creates the folder and writes the marker that lets later checks accept it once
 * it has content.
 */
#include "app/tutorial/tutorial_folders.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <vector>

#include "app/fs/file_io.h"
#include "core/base/private_files.h"

namespace mor::app {

namespace fs = std::filesystem;

namespace {

using std::chrono::seconds;

// The limits apply per folder and add up: a reset that is held to the end of each one takes about
// 45 s.
constexpr seconds kVaultWait{20};
constexpr seconds kConfigWait{5};
constexpr seconds kWebviewWait{20};

// "/a//b/./" becomes "/", "a", "b". A leading "." is kept, so "./a" and "a" stay different, and
// ".." is not resolved.
std::vector<fs::path> components(const fs::path& p) {
  std::vector<fs::path> out;
  for (const auto& part : p) {
    if (part.empty() || (part == "." && !out.empty())) continue;
    out.push_back(part);
  }
  return out;
}

bool is_link(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// True for a dangling link as well, unlike the check below that follows links.
bool entry_exists(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

bool exists_following_links(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}

std::unexpected<std::string> refuse(std::string text) { return std::unexpected(std::move(text)); }

std::string link_refusal(const fs::path& p) {
  return fmt::format("{} is a link, not a folder of the tutorial's own", p.string());
}

}  // namespace

bool same_path(const fs::path& a, const fs::path& b) { return components(a) == components(b); }

std::expected<void, std::string> check_tutorial_folder(const fs::path& tutorial, const fs::path& base) {
  auto parts = components(tutorial);
  // The empty test must come first, since back() and end() - 1 are undefined on an empty vector.
  bool placed = !parts.empty() && parts.back() == "tutorial" &&
                std::vector<fs::path>(parts.begin(), parts.end() - 1) == components(base) &&
                !same_path(tutorial, base);
  if (!placed) return refuse(fmt::format("{} is not the tutorial folder", tutorial.string()));
  // Must precede the existence test: a dangling link fails stat and would otherwise be accepted as
  // a missing folder.
  if (is_link(tutorial)) return refuse(link_refusal(tutorial));
  if (!exists_following_links(tutorial)) return {};
  if (entry_exists(tutorial / kTutorialMarkerName)) return {};
  // False for a regular file too, so a file named "tutorial" falls through to the refusal.
  if (folder_is_empty(tutorial)) return {};
  return refuse(fmt::format("{} holds files the tutorial did not make; nothing was changed", tutorial.string()));
}

std::expected<void, std::string> reset_tutorial_folder(const fs::path& base, const ResetHooks& hooks) {
  const fs::path tutorial = base / "tutorial";
  if (auto checked = check_tutorial_folder(tutorial, base); !checked) return checked;
  if (!exists_following_links(tutorial)) return {};

  // The removal itself would only drop such a link, but a linked vault most
  // likely points at real data; leave the decision to the user.
  const fs::path vault = tutorial / "vault";
  if (is_link(vault)) return refuse(link_refusal(vault));
  // Goes first and returns on failure, so a vault still in use leaves the config and page storage
  // untouched.
  if (auto removed = remove_folder_with_retry(vault, kVaultWait, hooks.retry); !removed)
    return refuse(fmt::format("the tutorial's database is still in use, so it was not reset: {}",
                              removed.error().text()));
  if (auto removed = remove_folder_with_retry(tutorial / "config", kConfigWait, hooks.retry); !removed)
    return refuse(fmt::format("the tutorial's settings could not be reset: {}", removed.error().text()));
  if (auto removed = remove_folder_with_retry(tutorial / "webview", kWebviewWait, hooks.retry); !removed)
    hooks.warn(fmt::format("[moraine] the tutorial's page storage could not be cleared: {}", removed.error().text()));
  return {};
}

std::expected<fs::path, std::string> prepare_tutorial_folder(const fs::path& base) {
  const fs::path tutorial = base / "tutorial";
  if (auto checked = check_tutorial_folder(tutorial, base); !checked) return std::unexpected(checked.error());
  if (auto made = create_private_folders(tutorial); !made)
    return refuse(fmt::format("the tutorial folder could not be made: {}", made.error().text()));
  const fs::path marker = tutorial / kTutorialMarkerName;
  // Only the name is tested, so a marker with different content is not overwritten.
  if (!entry_exists(marker)) {
    if (auto written = write_file(marker, kTutorialMarkerText); !written)
      return refuse(fmt::format("the tutorial folder could not be marked: {}", written.error().text()));
  }
  return tutorial;
}

}  // namespace mor::app
