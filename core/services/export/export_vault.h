// The Markdown export: everything the vault holds as plain Markdown files.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/vault/vault.h"

namespace mor {

// Parent of the vault folder / "exports" (the vault folder itself when it has no parent).
std::filesystem::path exports_folder_of(const Vault& vault);

// Creates and gives exports / stamp, or stamp-2, stamp-3, ... when an export
// of the same second already took the name. Io when it cannot be created.
Result<std::filesystem::path> claim_export_target(const std::filesystem::path& exports_folder,
                                                  std::string_view stamp);

struct ExportOptions {
  int64_t capture_page = 20000;  // captures read per page
};

// Writes target / "moraine-export" and gives its path as text (bytes that are
// not UTF-8 as U+FFFD). Only reads the vault; files written before a failure
// stay. Io for a folder or file that cannot be written; the read operations'
// errors (Db, NotFound) as they come.
Result<std::string> export_vault(const Vault& vault, const std::filesystem::path& target,
                                 const ExportOptions& options = {});

// Shows a file selected in the system's file manager; supplied by the desktop layer.
using RevealFn = std::function<Status(const std::filesystem::path&)>;

// Exports into a fresh stamped folder beside the vault, then, unless
// MOR_DATA_DIR is set and not empty, reveals its README.md (a failure of that
// is ignored). Gives the root folder's path as text.
Result<std::string> export_markdown(const Vault& vault, const RevealFn& reveal);

}  // namespace mor
