/*
 * Maps one stored file for reading and unmaps it when the owning object is destroyed. The name and
 * the file type are checked before mapping, and a move hands over sole ownership.
 */
#include "core/blobs/mapped_blob.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <utility>

#include "core/blobs/blob_io.h"
#include "core/blobs/blob_store.h"

namespace mor {

Result<MappedBlob> MappedBlob::map(const std::filesystem::path& store, std::string_view name) {
  MOR_ASSIGN(auto path, blob_path(store, name));
  MOR_ASSIGN(blob_io::Fd fd, blob_io::open_for_reading(path));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail(blob_io::last_error());
  if (!S_ISREG(st.st_mode)) return fail(CoreError::io(std::make_error_code(std::errc::invalid_argument)));
  // mmap refuses a length of zero, so an empty file becomes a null pointer with size 0, which the
  // destructor skips.
  if (st.st_size == 0) return MappedBlob(nullptr, 0);
  void* data = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd.get(), 0);
  if (data == MAP_FAILED) return fail(blob_io::last_error());
  return MappedBlob(data, static_cast<size_t>(st.st_size));
}

// Emptying `other` keeps the mapping from being unmapped twice.
MappedBlob::MappedBlob(MappedBlob&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedBlob::~MappedBlob() {
  if (data_) ::munmap(data_, size_);
}

}  // namespace mor
