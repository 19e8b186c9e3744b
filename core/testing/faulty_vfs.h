// A VFS over SQLite's unix VFS for the durability tests, registered as the
// default while it lives: it can fail every sync on demand, runs a hook
// before each write (a test may kill the process there), and remembers what
// was written to each file since its last good sync, so a test can make the
// files a crash would leave behind.
//
// Only one may live at a time. Connections opened while it lives use it, and
// must be closed before it goes.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace mor::testing {

class FaultyVfs {
 public:
  FaultyVfs();
  ~FaultyVfs();
  FaultyVfs(const FaultyVfs&) = delete;
  FaultyVfs& operator=(const FaultyVfs&) = delete;

  // While on, every sync fails with SQLITE_IOERR_FSYNC and counts as not done.
  void fail_syncs(bool on);
  int failed_syncs() const;
  // Runs before each write, with the file's full path and the write's size.
  void on_write(std::function<void(std::string_view path, int bytes)> hook);

  // Copies the file at `from` to `to` as a crash now would leave it: every
  // byte written since the file's last good sync is taken back. A file this
  // VFS never wrote is copied as it is; a missing one is not copied.
  void copy_synced(const std::filesystem::path& from, const std::filesystem::path& to) const;

  // What the io methods use; not for tests.
  struct Undo {
    sqlite3_int64 offset = 0;
    std::string old_bytes;           // what stood at offset before, as far as the file reached
    sqlite3_int64 size_before = 0;   // the file's size before the change
  };
  bool should_fail_sync();
  void before_write(const std::string& path, int bytes);
  void remember(const std::string& path, Undo undo);
  void forget_unsynced(const std::string& path);

 private:
  sqlite3_vfs vfs_{};
  sqlite3_vfs* unix_ = nullptr;
  mutable std::mutex mutex_;
  bool failing_ = false;
  int failed_ = 0;
  // Shared, not copied, so a hook that counts keeps its count from one write to the next.
  std::shared_ptr<std::function<void(std::string_view, int)>> write_hook_;
  std::map<std::string, std::vector<Undo>> unsynced_;
};

}  // namespace mor::testing
