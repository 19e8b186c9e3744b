// The pinned search model on disk: its three files with their exact sizes and
// digests, and the architecture every shape check uses.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace mor::embed {

inline constexpr std::string_view MODEL_REPO = "BAAI/bge-small-en-v1.5";
inline constexpr std::string_view MODEL_REVISION = "5c38ec7c405ec4b44b94cc5a9bb96e735b38267a";

inline constexpr size_t VOCABULARY_SIZE = 30522;
inline constexpr size_t HIDDEN_SIZE = 384;
inline constexpr size_t LAYER_COUNT = 12;
inline constexpr size_t HEAD_COUNT = 12;
inline constexpr size_t HEAD_SIZE = 32;
inline constexpr size_t INTERMEDIATE_SIZE = 1536;
inline constexpr size_t POSITION_COUNT = 512;
inline constexpr size_t TOKEN_TYPE_COUNT = 2;
inline constexpr float LAYER_NORM_EPSILON = 1e-12f;

struct ModelFile {
  std::string_view name;
  uint64_t size;
  std::string_view sha256;  // lower-case hex; only the download compares it
};

// In the order of the completeness check and of the download.
inline constexpr std::array<ModelFile, 3> MODEL_FILES{{
    {"config.json", 743, "094f8e891b932f2000c92cfc663bac4c62069f5d8af5b5278c4306aef3084750"},
    {"vocab.txt", 231'508, "07eced375cec144d27c900241f3e339478dec958f92fddbc551f295c992038a3"},
    {"model.safetensors", 133'466'304, "3c9f31665447c8911517620762200d2245a2518d6e7208acc78cd9db317e21ad"},
}};

inline constexpr uint64_t MODEL_FILES_TOTAL_SIZE = [] {
  uint64_t total = 0;
  for (const auto& f : MODEL_FILES) total += f.size;
  return total;
}();
static_assert(MODEL_FILES_TOTAL_SIZE == 133'698'555);

// Where the model lives: MOR_EMBED_MODEL_DIR when it is set and not empty,
// unchanged, else the data folder's "models/bge-small-en-v1.5". Nothing is created.
std::filesystem::path model_folder(const std::filesystem::path& data_folder);

// Each file of MODEL_FILES exists as a regular file of exactly its size.
// Reads file metadata only.
bool model_files_complete(const std::filesystem::path& folder);

}  // namespace mor::embed
