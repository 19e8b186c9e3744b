// The content-addressed file store: a file's name is the SHA-256 of its
// bytes, 64 hex digits, kept at store folder / first two digits / name. A
// second store of the same layout keeps one JPEG thumbnail per image, named
// by the image's digest followed by ".jpg".
//
// Writes go to a temporary file beside the target, named
//   <final name>.<process id>-<counter>.tmp
// (the counter is one process-wide atomic), and are renamed over it, so a
// reader never sees half a file and a stored file is never rewritten in place.
// Folders are made 0700 and files 0600: they are the user's own data.
//
// Names are checked (64 hex digits of either case) and then lower-cased
// before a path is built: the program writes lower-case names only, and on a
// file system that compares names by case an upper-case name would miss them.
//
// Nothing here takes a lock or touches the database.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/base/error.h"

namespace mor {

struct StoredBlob {
  std::string sha256;  // 64 lower-case hex digits
  uint64_t size = 0;
};

// Invalid "not a sha256 hash" unless the name is 64 hex digits.
Result<std::filesystem::path> blob_path(const std::filesystem::path& store, std::string_view name);
Result<std::filesystem::path> thumb_path(const std::filesystem::path& thumbnails, std::string_view name);

// The whole stored file, unverified; a missing or unreadable file is Io.
Result<std::string> read_blob(const std::filesystem::path& store, std::string_view name);

// The whole stored file, proven to hash to its name: Corrupt "the stored file
// <first 12 characters> no longer matches its checksum" otherwise.
Result<std::string> read_blob_checked(const std::filesystem::path& store, std::string_view name);

// Streams the stored file to `out_fd` while hashing it; the same failures as
// read_blob_checked, reported once everything was written (the caller removes
// what it wrote on a failure).
Status copy_blob_checked(const std::filesystem::path& store, std::string_view name, int out_fd);

// Stores the bytes under their digest. A file already there with the same
// bytes (compared while streaming it) is left alone; otherwise the bytes are
// written and flushed, the rename is flushed with the folder, and temporary
// files in that fan-out folder untouched for more than an hour are removed.
Result<StoredBlob> store_blob(const std::filesystem::path& store, std::string_view bytes);

// The same for a file on disk, never held whole in memory: one pass hashes it,
// a second copies it while hashing again. Invalid, naming the path, for
// anything but a regular file (checked on the open file, which is opened
// without waiting on a pipe) and for a file that changed between the passes;
// nothing is stored then. Io for what cannot be read or written.
Result<StoredBlob> store_file_blob(const std::filesystem::path& store, const std::filesystem::path& source);

// Creates the folders, writes to the temporary file, optionally flushes it,
// renames it over `final_path`. On a failure nothing new is left under the
// final name and the temporary file is removed.
Status write_file_atomic(const std::filesystem::path& final_path, std::string_view bytes, bool flush);

// The thumbnail file's bytes; Invalid for a bad name, Io when it cannot be read.
Result<std::string> read_thumbnail(const std::filesystem::path& thumbnails, std::string_view name);

// Thumbnails are not flushed: they can be made again from their image.
Status write_thumbnail(const std::filesystem::path& thumbnails, std::string_view name, std::string_view jpeg);

namespace blob_testing {
// Runs just before each rename into place (tests kill a writer there).
void set_before_rename(std::function<void()> hook);
// Runs between the two passes over a file being stored (tests change it there).
void set_between_passes(std::function<void()> hook);
}  // namespace blob_testing

}  // namespace mor
