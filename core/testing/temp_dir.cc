/*
 * Makes a uniquely named folder and deletes it with the object; MOR_TEST_TMP, when set and not
 * empty, chooses the default place.
 */
#include "core/testing/temp_dir.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>

namespace mor::testing {

namespace {
std::filesystem::path default_root() {
  const char* base = getenv("MOR_TEST_TMP");
  return base && *base ? base : std::filesystem::temp_directory_path();
}
}  // namespace

TempDir::TempDir() : TempDir(default_root()) {}

TempDir::TempDir(const std::filesystem::path& root) {
  std::filesystem::create_directories(root);
  std::string pattern = (root / "mor-XXXXXX").string();
  // mkdtemp writes the final name over the X's, so it needs a writable string, which then holds
  // the path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // With ec passed, a failed removal does not throw out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

}  // namespace mor::testing
