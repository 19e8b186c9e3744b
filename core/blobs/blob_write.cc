/*
 * Stores bytes held in memory, under their digest or as a thumbnail. store_blob hashes the bytes,
 * looks for an intact copy and writes only when there is none; both it and write_thumbnail end in
 * write_file_atomic, blobs with flushing and thumbnails without.
 */
#include <sys/stat.h>

#include <cstring>
#include <memory>

#include "core/base/hash.h"
#include "core/blobs/blob_io.h"
#include "core/blobs/blob_store.h"

namespace mor {

namespace {

// Whether the file at `path` holds exactly `bytes`, read a chunk at a time.
bool holds_bytes(const std::filesystem::path& path, std::string_view bytes) {
  auto fd = blob_io::open_for_reading(path);
  // A failure to open or read counts as not holding the bytes, so store_blob goes on to write
  // them.
  if (!fd) return false;
  struct stat st {};
  if (::fstat(fd->get(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) != bytes.size())
    return false;
  auto buffer = std::make_unique<char[]>(blob_io::kChunk);
  size_t at = 0;
  for (;;) {
    auto n = blob_io::read_some(fd->get(), buffer.get(), blob_io::kChunk);
    if (!n) return false;
    if (*n == 0) return at == bytes.size();
    // The file may have grown since fstat, so the bound is checked before memcmp could run past
    // the end of `bytes`.
    if (at + *n > bytes.size() || std::memcmp(buffer.get(), bytes.data() + at, *n) != 0) return false;
    at += *n;
  }
}

}  // namespace

Status write_file_atomic(const std::filesystem::path& final_path, std::string_view bytes, bool flush) {
  return blob_io::write_atomic(final_path, flush, [bytes](int fd) { return blob_io::write_all(fd, bytes); });
}

Result<StoredBlob> store_blob(const std::filesystem::path& store, std::string_view bytes) {
  StoredBlob stored{sha256_hex(bytes), bytes.size()};
  MOR_ASSIGN(auto path, blob_path(store, stored.sha256));
  if (holds_bytes(path, bytes)) return stored;
  MOR_TRY(write_file_atomic(path, bytes, true));
  blob_io::clean_stale_temporaries(path.parent_path());
  return stored;
}

Status write_thumbnail(const std::filesystem::path& thumbnails, std::string_view name, std::string_view jpeg) {
  MOR_ASSIGN(auto path, thumb_path(thumbnails, name));
  return write_file_atomic(path, jpeg, false);
}

}  // namespace mor
