#include "app/tutorial/remove_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "app/fs/unique_fd.h"

namespace mor::app {

namespace fs = std::filesystem;

namespace {

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

bool is_dot_entry(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

// Empties the open folder `dir` (0 or an errno value). Each entry is looked
// at without following it: folders are opened O_NOFOLLOW and emptied in
// turn, everything else (links included) is unlinked. A listing changed
// under it may skip entries, so passes repeat until one removes nothing; a
// few at most, so a process that keeps adding files cannot hold us here
// (rmdir then fails and the caller's retry takes over).
int remove_inside(UniqueFd dir) {
  DirHandle listing(::fdopendir(dir.get()));
  if (!listing) return errno;
  (void)dir.release();
  const int fd = ::dirfd(listing.get());
  constexpr int kMaxPasses = 4;
  bool removed = true;
  for (int pass = 0; removed && pass < kMaxPasses; ++pass) {
    removed = false;
    ::rewinddir(listing.get());
    for (;;) {
      errno = 0;
      dirent* entry = ::readdir(listing.get());
      if (!entry) {
        if (errno != 0) return errno;
        break;
      }
      if (is_dot_entry(entry->d_name)) continue;
      struct stat st {};
      if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) continue;
        return errno;
      }
      int flags = 0;
      if (S_ISDIR(st.st_mode)) {
        UniqueFd child(::openat(fd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!child) return errno;
        if (int err = remove_inside(std::move(child)); err != 0) return err;
        flags = AT_REMOVEDIR;
      }
      if (::unlinkat(fd, entry->d_name, flags) != 0 && errno != ENOENT) return errno;
      removed = true;
    }
  }
  return 0;
}

Status errno_status(int err) {
  if (err == 0) return {};
  return fail(CoreError::io(std::error_code(err, std::generic_category())));
}

}  // namespace

Status remove_tree(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno_status(errno);
  if (!S_ISDIR(st.st_mode)) return errno_status(::unlink(path.c_str()) == 0 ? 0 : errno);
  UniqueFd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir) return errno_status(errno);
  if (int err = remove_inside(std::move(dir)); err != 0) return errno_status(err);
  return errno_status(::rmdir(path.c_str()) == 0 ? 0 : errno);
}

Status remove_folder_with_retry(const fs::path& folder, std::chrono::seconds limit, const RetryHooks& hooks) {
  const auto deadline = hooks.now() + limit;
  for (;;) {
    auto removed = hooks.remove_once(folder);
    if (removed || removed.error().io_code() == std::errc::no_such_file_or_directory) return {};
    if (hooks.now() >= deadline) return removed;
    hooks.sleep(kRemoveRetryPause);
  }
}

bool folder_is_empty(const fs::path& folder) {
  DirHandle listing(::opendir(folder.c_str()));
  if (!listing) return false;
  for (;;) {
    errno = 0;
    dirent* entry = ::readdir(listing.get());
    if (!entry) return errno == 0;
    if (!is_dot_entry(entry->d_name)) return false;
  }
}

}  // namespace mor::app
