#include "app/fs/opened_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "app/fs/unique_fd.h"
#include "core/base/private_files.h"
#include "core/blobs/blob_store.h"

namespace mor::app {

namespace {

CoreError last_io_error() { return CoreError::io(std::error_code(errno, std::system_category())); }

// Opens (making when missing) one folder below `parent`, never through a
// link, and makes sure only this user can enter it.
Result<UniqueFd> private_folder_at(int parent, const char* name) {
  if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST) return fail(last_io_error());
  UniqueFd fd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return fail(last_io_error());
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail(last_io_error());
  if (st.st_uid != ::geteuid()) return fail(CoreError::io(std::make_error_code(std::errc::permission_denied)));
  if ((st.st_mode & 077) != 0 && ::fchmod(fd.get(), 0700) != 0) return fail(last_io_error());
  return fd;
}

}  // namespace

std::string opened_copy_name(std::string_view title, size_t max_bytes) {
  if (size_t slash = title.rfind('/'); slash != std::string_view::npos) title.remove_prefix(slash + 1);
  if (title.empty() || title == "." || title == ".." || title.find('\0') != std::string_view::npos)
    return "attachment";
  if (title.size() <= max_bytes) return std::string(title);
  std::string_view extension;
  const size_t dot = title.rfind('.');
  if (dot != std::string_view::npos && dot > 0 && title.size() - dot <= kKeptExtensionBytes)
    extension = title.substr(dot);
  const std::string_view stem = title.substr(0, title.size() - extension.size());
  size_t cut = max_bytes > extension.size() ? max_bytes - extension.size() : 0;
  // Back off to the start of a character: UTF-8 continuation bytes are 10xxxxxx.
  while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
  return std::string(cut > 0 ? stem.substr(0, cut) : std::string_view("attachment")) + std::string(extension);
}

Result<std::filesystem::path> write_opened_copy(const std::filesystem::path& runtime, std::string_view ref_id,
                                                std::string_view title, const std::filesystem::path& store,
                                                std::string_view sha256) {
  const std::string id(ref_id);
  if (id.empty() || id == "." || id == ".." || id.find('/') != std::string::npos || id.find('\0') != std::string::npos)
    return fail(CoreError::invalid("this reference's id cannot name a folder"));
  MOR_TRY(blob_path(store, sha256));  // a bad name is refused before anything is made
  MOR_TRY(create_private_folders(runtime));
  UniqueFd base(::open(runtime.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!base) return fail(last_io_error());
  if (::fchmod(base.get(), 0700) != 0) return fail(last_io_error());
  MOR_ASSIGN(UniqueFd open_root, private_folder_at(base.get(), "moraine-open"));
  MOR_ASSIGN(UniqueFd folder, private_folder_at(open_root.get(), id.c_str()));

  // The longest name this file system takes (NAME_MAX when it does not say).
  const long name_max = ::fpathconf(folder.get(), _PC_NAME_MAX);
  const std::string name = opened_copy_name(title, name_max > 0 ? static_cast<size_t>(name_max) : NAME_MAX);
  // Whatever stands under the name (an earlier copy, or a planted link) goes; the copy is made afresh.
  if (::unlinkat(folder.get(), name.c_str(), 0) != 0 && errno != ENOENT) return fail(last_io_error());
  UniqueFd out(::openat(folder.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out) return fail(last_io_error());
  auto copied = copy_blob_checked(store, sha256, out.get());
  int closed = copied ? out.close() : 0;
  if (!copied || closed != 0) {
    (void)::unlinkat(folder.get(), name.c_str(), 0);
    if (!copied) return fail(copied.error());
    return fail(CoreError::io(std::error_code(closed, std::system_category())));
  }
  return runtime / "moraine-open" / id / name;
}

}  // namespace mor::app
