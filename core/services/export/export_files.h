// Writing the export's folders and files. Each file is built whole in memory
// and written in one go; nothing is renamed into place.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/base/error.h"

namespace mor::md {

// The folder and every missing parent; Io when one cannot be made.
Status make_folders(const std::filesystem::path& folder);

// Creates or replaces the file with exactly these bytes; Io on any failure.
Status write_file(const std::filesystem::path& path, std::string_view bytes);

// Copies a stored file (an attachment or a recording) into the export: a
// stored file that cannot be read gives false and nothing is written; a
// write that fails is ignored, so the text still links to the name.
bool copy_stored_file(const std::filesystem::path& store, std::string_view sha256,
                      const std::filesystem::path& target);

}  // namespace mor::md
