// Whole-file reading and crash-safe writing for the shell's small files.
//
// Errors are CoreError::io carrying the system's error code, so a caller can
// tell "not found" (std::errc::no_such_file_or_directory) from the rest.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/error.h"

namespace mor::app {

// The file's bytes. Io: any failure to open or read it.
Result<std::string> read_file(const std::filesystem::path& path);

// The bytes of a regular file of at most `limit` bytes; none when the name
// holds anything else (a FIFO, a device, also through a link) or a larger
// file. Never blocks on a FIFO. Io: any failure to open or read it, EISDIR
// for a folder.
Result<std::optional<std::string>> read_small_regular_file(const std::filesystem::path& path, size_t limit);

// The files written here are the program's own: they are created 0600.
// Writes a file that must not exist yet, and flushes it to the disk.
// Io: EEXIST when the name is taken; any failure to create, write or flush
// (a partly written file is then removed).
Status write_new_file(const std::filesystem::path& path, std::string_view bytes);

// Creates or truncates a file (never through a link) and writes it whole.
// Io: any failure to open, write or flush.
Status write_file(const std::filesystem::path& path, std::string_view bytes);

// Replaces `target` with `bytes` so that a crash leaves either the old or the
// new file: the bytes go to `temp` (created or truncated, never through a
// link), are flushed, and `temp` is renamed over `target`; then the folder is
// flushed so the rename itself survives. A read-only `target` is refused with
// EACCES before anything is written. Io: on any failure up to the rename
// `temp` is removed and `target` is unchanged; a failed folder flush after
// it is reported as well.
Status replace_file(const std::filesystem::path& target, const std::filesystem::path& temp,
                    std::string_view bytes);

// Flushes a folder's entries (names created, renamed or removed) to the disk.
// File systems that cannot flush folders count as success.
Status sync_folder(const std::filesystem::path& folder);

}  // namespace mor::app
