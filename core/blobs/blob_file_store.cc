// Storing a file from disk in two streaming passes: the digest names the
// target, then the copy hashes again, so a file that changed in between is
// caught before anything lies under its name.
#include <sys/stat.h>

#include <memory>

#include "core/base/hash.h"
#include "core/blobs/blob_io.h"
#include "core/blobs/blob_store.h"

namespace mor {

namespace {

struct Digest {
  std::string hex;
  uint64_t size = 0;
};

// Hashes from the current offset to the end, giving each chunk to `also` when set.
Result<Digest> hash_stream(int fd, const std::function<Status(std::string_view)>& also) {
  Sha256 hash;
  Digest out;
  auto buffer = std::make_unique<char[]>(blob_io::kChunk);
  for (;;) {
    MOR_ASSIGN(size_t n, blob_io::read_some(fd, buffer.get(), blob_io::kChunk));
    if (n == 0) break;
    hash.update(buffer.get(), n);
    out.size += n;
    if (also) MOR_TRY(also(std::string_view(buffer.get(), n)));
  }
  auto digest = hash.finish();
  out.hex = to_hex(digest.data(), digest.size());
  return out;
}

// Opens without waiting on a pipe or a device, then refuses anything but a regular file.
Result<blob_io::Fd> open_regular(const std::filesystem::path& source) {
  int raw = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (raw < 0) return fail(blob_io::last_error());
  blob_io::Fd fd(raw);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail(blob_io::last_error());
  if (!S_ISREG(st.st_mode)) return fail(CoreError::invalid("“" + source.string() + "” is not a regular file"));
  int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return fail(blob_io::last_error());
  (void)::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  return fd;
}

// Whether a stored file already holds content of this digest and size.
bool already_stored(const std::filesystem::path& path, const Digest& want) {
  auto fd = blob_io::open_for_reading(path);
  if (!fd) return false;
  struct stat st {};
  if (::fstat(fd->get(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) != want.size)
    return false;
  auto have = hash_stream(fd->get(), nullptr);
  return have && have->hex == want.hex && have->size == want.size;
}

}  // namespace

Result<StoredBlob> store_file_blob(const std::filesystem::path& store, const std::filesystem::path& source) {
  MOR_ASSIGN(blob_io::Fd in, open_regular(source));
  MOR_ASSIGN(Digest first, hash_stream(in.get(), nullptr));
  StoredBlob stored{first.hex, first.size};
  MOR_ASSIGN(auto path, blob_path(store, stored.sha256));
  if (already_stored(path, first)) return stored;
  blob_io::between_passes();
  MOR_TRY(blob_io::write_atomic(path, true, [&](int out) -> Status {
    if (::lseek(in.get(), 0, SEEK_SET) != 0) return fail(blob_io::last_error());
    MOR_ASSIGN(Digest second, hash_stream(in.get(), [out](std::string_view chunk) {
      return blob_io::write_all(out, chunk);
    }));
    if (second.hex != first.hex || second.size != first.size)
      return fail(CoreError::invalid("“" + source.string() + "” changed while it was being copied; nothing was "
                                     "attached. Try again once it is saved"));
    return {};
  }));
  blob_io::clean_stale_temporaries(path.parent_path());
  return stored;
}

}  // namespace mor
