// A stored file mapped read-only into memory, for readers that need all of a
// possibly large file at once without copying it (thumbnails of attachments).
#pragma once

#include <filesystem>
#include <string_view>

#include "core/base/error.h"

namespace mor {

class MappedBlob {
 public:
  // Unverified, as read_blob; Invalid for a bad name, Io for a missing file.
  static Result<MappedBlob> map(const std::filesystem::path& store, std::string_view name);
  MappedBlob(MappedBlob&& other) noexcept;
  MappedBlob& operator=(MappedBlob&&) = delete;
  MappedBlob(const MappedBlob&) = delete;
  ~MappedBlob();

  std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }

 private:
  MappedBlob(void* data, size_t size) : data_(data), size_(size) {}
  void* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace mor
