/*
 * Reads stored files by their digest name, either as they are or with the content hashed and
 * compared to that name. The plain readers leave damage unnoticed; the checked ones report it as
 * corrupt. Both kinds refuse anything but a regular file and read in chunks until the end.
 */
#include <sys/stat.h>

#include <memory>

#include "core/base/hash.h"
#include "core/blobs/blob_io.h"
#include "core/blobs/blob_store.h"

namespace mor {

namespace {

CoreError damaged(std::string_view name) {
  return CoreError::corrupt("the stored file " + std::string(name.substr(0, 12)) + " no longer matches its checksum");
}

// The digest must equal the name without regard to letter case.
bool matches(std::string_view name, const std::string& digest) {
  if (name.size() != digest.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    // Only the name is folded, so the digest must come in lower case.
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if (c != digest[i]) return false;
  }
  return true;
}

Result<std::string> read_whole(const std::filesystem::path& path) {
  MOR_ASSIGN(blob_io::Fd fd, blob_io::open_for_reading(path));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail(blob_io::last_error());
  // Opening a folder for reading succeeds, so the type has to be tested here.
  if (!S_ISREG(st.st_mode)) return fail(CoreError::io(std::make_error_code(std::errc::invalid_argument)));
  std::string bytes;
  // The size is only a hint for the allocation; the loop reads to the real end even if it differs.
  bytes.reserve(static_cast<size_t>(st.st_size));
  auto buffer = std::make_unique<char[]>(blob_io::kChunk);
  for (;;) {
    MOR_ASSIGN(size_t n, blob_io::read_some(fd.get(), buffer.get(), blob_io::kChunk));
    if (n == 0) return bytes;
    bytes.append(buffer.get(), n);
  }
}

}  // namespace

Result<std::string> read_blob(const std::filesystem::path& store, std::string_view name) {
  MOR_ASSIGN(auto path, blob_path(store, name));
  return read_whole(path);
}

Result<std::string> read_thumbnail(const std::filesystem::path& thumbnails, std::string_view name) {
  MOR_ASSIGN(auto path, thumb_path(thumbnails, name));
  return read_whole(path);
}

// Holds the whole file in memory, so no byte reaches the caller before the digest has matched.
Result<std::string> read_blob_checked(const std::filesystem::path& store, std::string_view name) {
  MOR_ASSIGN(std::string bytes, read_blob(store, name));
  if (!matches(name, sha256_hex(bytes))) return fail(damaged(name));
  return bytes;
}

// Copies in chunks, so memory use does not grow with the file. The digest is known only after the
// last chunk: on a failure out_fd may already hold some or all of the bytes, and the caller must
// discard them.
Status copy_blob_checked(const std::filesystem::path& store, std::string_view name, int out_fd) {
  MOR_ASSIGN(auto path, blob_path(store, name));
  MOR_ASSIGN(blob_io::Fd fd, blob_io::open_for_reading(path));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail(blob_io::last_error());
  if (!S_ISREG(st.st_mode)) return fail(CoreError::io(std::make_error_code(std::errc::invalid_argument)));
  Sha256 hash;
  auto buffer = std::make_unique<char[]>(blob_io::kChunk);
  for (;;) {
    MOR_ASSIGN(size_t n, blob_io::read_some(fd.get(), buffer.get(), blob_io::kChunk));
    if (n == 0) break;
    // Hashes the same buffer that is written, so the verdict covers exactly the bytes handed on.
    hash.update(buffer.get(), n);
    MOR_TRY(blob_io::write_all(out_fd, std::string_view(buffer.get(), n)));
  }
  auto digest = hash.finish();
  if (!matches(name, to_hex(digest.data(), digest.size()))) return fail(damaged(name));
  return {};
}

}  // namespace mor
