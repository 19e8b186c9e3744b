#include "embed/model_files.h"

namespace mor::embed {

bool model_files_complete(const std::filesystem::path& folder) {
  for (const auto& file : MODEL_FILES) {
    std::error_code ec;
    auto path = folder / file.name;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    auto size = std::filesystem::file_size(path, ec);
    if (ec || size != file.size) return false;
  }
  return true;
}

}  // namespace mor::embed
