/*
 * Finds the model's folder and compares its files with the pinned list by type and size, leaving
 * their contents unread.
 */
#include "embed/model_files.h"

#include <stdlib.h>

namespace mor::embed {

std::filesystem::path model_folder(const std::filesystem::path& data_folder) {
  const char* chosen = getenv("MOR_EMBED_MODEL_DIR");
  if (chosen && *chosen) return chosen;
  return data_folder / "models" / "bge-small-en-v1.5";
}

bool model_files_complete(const std::filesystem::path& folder) {
  for (const auto& file : MODEL_FILES) {
    // The error code overloads do not throw, so a missing or unreachable file simply makes the
    // folder incomplete.
    std::error_code ec;
    auto path = folder / file.name;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    auto size = std::filesystem::file_size(path, ec);
    if (ec || size != file.size) return false;
  }
  return true;
}

}  // namespace mor::embed
