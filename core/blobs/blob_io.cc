/*
 * Moves bytes between descriptors and puts files in place so that a reader of the final name never
 * meets a half-written one. A write goes to a temporary file in the target's own folder and is
 * renamed only after filling, optional flushing and closing have succeeded. Temporaries left
 * behind by an interrupted process are removed later by age. The test hooks are shared by all
 * threads under one mutex.
 */
#include "core/blobs/blob_io.h"

#include <dirent.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>

#include "core/blobs/blob_store.h"

namespace mor {

namespace {

// Guards both hooks; they are copied under it and called after its release, so a hook may itself
// set hooks without deadlock.
std::mutex hook_mutex;
std::function<void()>& before_rename_hook() {
  static std::function<void()> hook;
  return hook;
}

std::function<void()>& between_passes_hook() {
  static std::function<void()> hook;
  return hook;
}

std::atomic<uint64_t> temp_counter{0};

constexpr int64_t kStaleSeconds = 3600;

}  // namespace

void blob_testing::set_before_rename(std::function<void()> hook) {
  std::lock_guard lock(hook_mutex);
  before_rename_hook() = std::move(hook);
}

void blob_testing::set_between_passes(std::function<void()> hook) {
  std::lock_guard lock(hook_mutex);
  between_passes_hook() = std::move(hook);
}

namespace blob_io {

void between_passes() {
  std::function<void()> hook;
  {
    std::lock_guard lock(hook_mutex);
    hook = between_passes_hook();
  }
  if (hook) hook();
}

Result<size_t> read_some(int fd, char* buffer, size_t n) {
  for (;;) {
    ssize_t got = ::read(fd, buffer, n);
    if (got >= 0) return static_cast<size_t>(got);
    // A signal that arrives before any byte was read is no failure, so the read is tried again.
    if (errno != EINTR) return fail(last_error());
  }
}

Status write_all(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // write may take only part of the bytes, so each turn goes on from what is done.
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(last_error());
    // Without this a write that keeps taking nothing would loop forever.
    if (n == 0) return fail(CoreError::io(std::make_error_code(std::errc::io_error)));
    done += static_cast<size_t>(n);
  }
  return {};
}

Result<Fd> open_for_reading(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return fail(last_error());
  return Fd(fd);
}

Status make_folders(const std::filesystem::path& folder) {
  if (folder.empty()) return {};
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return fail(CoreError::io(std::make_error_code(std::errc::not_a_directory)));
  }
  // The parent of "/" is "/" itself, so the comparison ends the recursion there; a relative "a"
  // has no parent and ends it too.
  if (folder.has_parent_path() && folder.parent_path() != folder) MOR_TRY(make_folders(folder.parent_path()));
  // Another process may have made the folder since the stat above, hence EEXIST passes.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(last_error());
  return {};
}

Status sync_folder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail(last_error());
  Fd owned(fd);
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) return fail(last_error());
  return {};
}

std::filesystem::path temporary_path(const std::filesystem::path& final_path) {
  uint64_t n = temp_counter.fetch_add(1);
  // The process id separates processes and the counter separates calls within one, giving names
  // like "photo.4321-0.tmp". Staying in the same folder keeps the rename within one file system.
  return final_path.parent_path() /
         (final_path.filename().string() + "." + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp");
}

Status write_atomic(const std::filesystem::path& final_path, bool flush, const std::function<Status(int fd)>& fill) {
  const std::filesystem::path folder = final_path.parent_path();
  MOR_TRY(make_folders(folder));
  const std::filesystem::path temp = temporary_path(final_path);
  int raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (raw < 0) return fail(last_error());
  Fd fd(raw);
  // Gathers every failure up to the rename in one status, so the cleanup below stands in one
  // place.
  Status written = [&]() -> Status {
    MOR_TRY(fill(fd.get()));
    if (flush && ::fsync(fd.get()) != 0) return fail(last_error());
    // Closing comes before the rename because a late write error may only show up here.
    MOR_TRY(fd.close());
    std::function<void()> hook;
    {
      std::lock_guard lock(hook_mutex);
      hook = before_rename_hook();
    }
    if (hook) hook();
    if (::rename(temp.c_str(), final_path.c_str()) != 0) return fail(last_error());
    return {};
  }();
  if (!written) {
    (void)fd.close();
    (void)::unlink(temp.c_str());
    return written;
  }
  // The rename itself lasts through a power loss only once the folder is flushed. The temporary
  // name is gone by now, so nothing is left to unlink.
  if (flush) MOR_TRY(sync_folder(folder));
  return {};
}

void clean_stale_temporaries(const std::filesystem::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    // The extension is what follows the last full stop of a name that does not begin with it alone.
    size_t dot = name.rfind('.');
    // A file named just ".tmp" is kept.
    if (dot == std::string_view::npos || dot == 0 || name.substr(dot + 1) != "tmp") continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // Age protects temporaries that other writers are still filling: 3600 seconds stays, 3601
    // goes. A time in the future gives a negative age and stays.
    if (now - static_cast<int64_t>(st.st_mtim.tv_sec) > kStaleSeconds)
      (void)::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

}  // namespace blob_io
}  // namespace mor
