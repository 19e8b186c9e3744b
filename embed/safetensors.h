// Reader of the weights file (the safetensors layout):
//
//   offset 0      8 bytes   N, the header length, unsigned 64-bit little-endian,
//                           accepted for 1 <= N <= 16 MiB
//   offset 8      N bytes   one JSON object in UTF-8, optionally followed by JSON
//                           white space; one member per tensor:
//                             "name": {"dtype": "F32", "shape": [rows, cols],
//                                      "data_offsets": [begin, end]}
//                           ("__metadata__" is not a tensor)
//   offset 8 + N  rest      the data area; a tensor's bytes are [begin, end) of
//                           it, row-major little-endian 32-bit floats
//
// The header is read once; each tensor then by its own positioned read into a
// buffer of its own, so the file is never held whole. Members of another dtype
// are passed over, so asking for one reports it missing. Every offset is checked
// against overflow and the file's end: no header makes a read outside the file
// or a buffer.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "embed/sentence_model.h"

namespace mor::embed {

inline constexpr uint64_t kMaxHeaderLength = 16 * 1024 * 1024;

struct TensorEntry {
  std::vector<uint64_t> shape;
  uint64_t begin = 0;
  uint64_t end = 0;
};

// The open weights file and the usable members of its header. Closes the file
// when it goes.
class TensorTable {
 public:
  TensorTable() = default;
  TensorTable(TensorTable&& other) noexcept;
  TensorTable& operator=(TensorTable&& other) noexcept;
  ~TensorTable();

  // Opens the file and reads its header; the texts are the model load's.
  static std::expected<TensorTable, std::string> open(const std::filesystem::path& path);

  const std::unordered_map<std::string, TensorEntry, TextHash, std::equal_to<>>& entries() const { return entries_; }
  int fd() const { return fd_; }
  uint64_t data_start() const { return data_start_; }

 private:
  int fd_ = -1;
  uint64_t data_start_ = 0;  // 8 + N
  std::unordered_map<std::string, TensorEntry, TextHash, std::equal_to<>> entries_;
};

// The header's tensor members, or the load's error text for a bad header.
std::expected<std::unordered_map<std::string, TensorEntry, TextHash, std::equal_to<>>, std::string>
parse_tensor_header(std::string_view header);

// The floats of one tensor whose shape must equal `shape`.
std::expected<std::vector<float>, std::string> tensor(const TensorTable& table, std::string_view name,
                                                      std::span<const uint64_t> shape);

// "[30522, 384]"
std::string shape_text(std::span<const uint64_t> shape);

}  // namespace mor::embed
