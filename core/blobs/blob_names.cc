/*
 * Turns a digest in hex into the file's place on disk, under a subfolder named after its first two
 * digits.
 */
#include "core/blobs/blob_store.h"

namespace mor {

namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Accepting hex digits alone keeps separators and dots out of the path, and lower-casing gives
// both spellings one file.
Result<std::string> checked_name(std::string_view name) {
  if (name.size() != 64) return fail(CoreError::invalid("not a sha256 hash"));
  std::string lower(name);
  for (char& c : lower) {
    if (!is_hex(c)) return fail(CoreError::invalid("not a sha256 hash"));
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

Result<std::filesystem::path> blob_path(const std::filesystem::path& store, std::string_view name) {
  MOR_ASSIGN(std::string lower, checked_name(name));
  // A name starting "AB3F" lands in "ab/ab3f…".
  return store / lower.substr(0, 2) / lower;
}

Result<std::filesystem::path> thumb_path(const std::filesystem::path& thumbnails, std::string_view name) {
  MOR_ASSIGN(std::string lower, checked_name(name));
  return thumbnails / lower.substr(0, 2) / (lower + ".jpg");
}

}  // namespace mor
