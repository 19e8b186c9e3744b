/*
 * Turns a digest name into a path and reads the whole file behind it. blob_path admits 64 hex
 * digits and nothing else, so no separator or dot from a name reaches the path, and read_blob goes
 * through it before opening anything.
 */
#include "core/blobs/blob_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace mor {

namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

CoreError last_io_error() { return CoreError::io(std::error_code(errno, std::system_category())); }

}  // namespace

Result<std::filesystem::path> blob_path(const std::filesystem::path& store, std::string_view name) {
  if (name.size() != 64) return fail(CoreError::invalid("not a sha256 hash"));
  for (char c : name)
    if (!is_hex(c)) return fail(CoreError::invalid("not a sha256 hash"));
  return store / std::string(name.substr(0, 2)) / std::string(name);
}

Result<std::string> read_blob(const std::filesystem::path& store, std::string_view name) {
  MOR_ASSIGN(auto path, blob_path(store, name));
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(last_io_error());
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  // The error is built from errno before closer runs close, which could overwrite it.
  if (::fstat(fd, &st) != 0) return fail(last_io_error());
  std::string bytes;
  // The size is only a hint that saves regrowing; the loop below reads to end of file whatever
  // fstat said.
  bytes.reserve(static_cast<size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(last_io_error());
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

}  // namespace mor
