// A private temporary folder for a test, removed when it goes out of scope.
#pragma once

#include <filesystem>

namespace mor::testing {

class TempDir {
 public:
  TempDir();
  // A folder under `root` (for example a tmpfs mount) instead of the test area.
  explicit TempDir(const std::filesystem::path& root);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& child) const { return path_ / child; }

 private:
  std::filesystem::path path_;
};

}  // namespace mor::testing
