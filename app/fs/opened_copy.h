// The copy of an attachment that is opened for the user: written below the
// private runtime folder as moraine-open / <reference id> / <name>, every
// folder 0700 and checked to be the user's own, the file 0600, and nothing
// on the way followed through a link. An earlier copy of the same name is
// replaced. The copies are never removed by the program.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/base/error.h"

namespace mor::app {

// The title's last "/" component; "attachment" for an empty one, ".", ".." or one holding a NUL.
// A name longer than `max_bytes` is cut at a character's edge to fit, keeping
// an extension of at most kKeptExtensionBytes (its full stop included).
inline constexpr size_t kKeptExtensionBytes = 32;
std::string opened_copy_name(std::string_view title, size_t max_bytes);

// Streams the stored file `sha256` of `store` into the copy, verified on the
// way (Corrupt as read_blob_checked, and the copy is removed); gives its path.
// Invalid for a reference id that cannot name a folder; Io otherwise.
Result<std::filesystem::path> write_opened_copy(const std::filesystem::path& runtime, std::string_view ref_id,
                                                std::string_view title, const std::filesystem::path& store,
                                                std::string_view sha256);

}  // namespace mor::app
