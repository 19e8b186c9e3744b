// The content-addressed file store: a file's name is the SHA-256 of its
// bytes, 64 hex digits, kept at store folder / first two digits / name.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/base/error.h"

namespace mor {

// Invalid "not a sha256 hash" unless the name is 64 hex digits (either case,
// taken into the path unchanged).
Result<std::filesystem::path> blob_path(const std::filesystem::path& store, std::string_view name);

// The whole stored file, unverified; a missing or unreadable file is Io.
Result<std::string> read_blob(const std::filesystem::path& store, std::string_view name);

}  // namespace mor
