/*
 * Puts a layer over SQLite's unix VFS that can make syncs fail and can rebuild a file as it stood
 * at its last successful sync. Calls on open files pass through the io_ functions to the real
 * file; writes and truncations of named files first save the bytes they are about to destroy, and
 * a good sync drops those records. copy_synced takes the current contents and plays the remaining
 * records backwards. The callbacks reach the one live FaultyVfs through a global, and its mutex
 * guards the records, the failure switch and the write hook.
 */
#include "core/testing/faulty_vfs.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>

namespace mor::testing {

namespace fs = std::filesystem;

namespace {

// SQLite calls plain functions, so the live object and the real VFS are kept here for them to
// find.
FaultyVfs* g_vfs = nullptr;
sqlite3_vfs* g_unix = nullptr;

// Our part of an open file; the unix VFS's own file follows it in the same block.
struct alignas(8) FaultyFile {
  // Must stay the first member: SQLite sees only a sqlite3_file pointer, reads pMethods through
  // it, and ours casts that same pointer back.
  sqlite3_file base;
  std::string path;  // empty for SQLite's temporary files, which are never looked at
};

// The struct's 8-byte alignment rounds its size to a multiple of 8, so the unix file placed right
// behind it is aligned too.
sqlite3_file* real_of(sqlite3_file* file) {
  return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + sizeof(FaultyFile));
}
FaultyFile& ours(sqlite3_file* file) { return *reinterpret_cast<FaultyFile*>(file); }

sqlite3_int64 size_of(sqlite3_file* real) {
  sqlite3_int64 size = 0;
  return real->pMethods->xFileSize(real, &size) == SQLITE_OK ? size : 0;
}

// The bytes from `offset` for `amount`, as far as the file reaches.
std::string bytes_at(sqlite3_file* real, sqlite3_int64 offset, sqlite3_int64 amount, sqlite3_int64 size) {
  // An append destroys nothing, so there are no bytes to save; the old size kept in the record is
  // enough to undo it.
  if (offset >= size) return {};
  // Clipped at the end of the file: with size 100, offset 80 and amount 50, only 20 bytes are
  // saved.
  std::string out(static_cast<size_t>(std::min(amount, size - offset)), '\0');
  (void)real->pMethods->xRead(real, out.data(), static_cast<int>(out.size()), offset);
  return out;
}

int io_close(sqlite3_file* file) {
  sqlite3_file* real = real_of(file);
  int rc = real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
  // SQLite frees the block without running destructors, so the path string is destroyed here. The
  // undo records live in g_vfs and outlast the close.
  ours(file).~FaultyFile();
  return rc;
}
int io_read(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
  sqlite3_file* real = real_of(file);
  return real->pMethods->xRead(real, out, amount, offset);
}
int io_write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
  sqlite3_file* real = real_of(file);
  const std::string& path = ours(file).path;
  if (!path.empty()) {
    // The hook runs before anything is recorded or written, so a copy_synced made inside it sees
    // file and records in step.
    g_vfs->before_write(path, amount);
    const sqlite3_int64 size = size_of(real);
    // The old bytes have to be read before xWrite replaces them.
    g_vfs->remember(path, {offset, bytes_at(real, offset, amount, size), size});
  }
  return real->pMethods->xWrite(real, data, amount, offset);
}
int io_truncate(sqlite3_file* file, sqlite3_int64 size) {
  sqlite3_file* real = real_of(file);
  const std::string& path = ours(file).path;
  if (!path.empty()) {
    const sqlite3_int64 before = size_of(real);
    // Saves the tail about to be cut: from 8192 to 4096 bytes, that is the 4096 bytes at offset
    // 4096. When the file grows instead, bytes_at returns nothing.
    g_vfs->remember(path, {size, bytes_at(real, size, before - size, before), before});
  }
  return real->pMethods->xTruncate(real, size);
}
int io_sync(sqlite3_file* file, int flags) {
  // Fails before the real sync is tried, so the undo records stay and the writes still count as
  // unsynced. Temporary files fail as well.
  if (g_vfs->should_fail_sync()) return SQLITE_IOERR_FSYNC;
  sqlite3_file* real = real_of(file);
  int rc = real->pMethods->xSync(real, flags);
  if (rc == SQLITE_OK && !ours(file).path.empty()) g_vfs->forget_unsynced(ours(file).path);
  return rc;
}
int io_file_size(sqlite3_file* file, sqlite3_int64* size) {
  sqlite3_file* real = real_of(file);
  return real->pMethods->xFileSize(real, size);
}
int io_lock(sqlite3_file* file, int level) { return real_of(file)->pMethods->xLock(real_of(file), level); }
int io_unlock(sqlite3_file* file, int level) { return real_of(file)->pMethods->xUnlock(real_of(file), level); }
int io_check_reserved(sqlite3_file* file, int* out) {
  return real_of(file)->pMethods->xCheckReservedLock(real_of(file), out);
}
int io_file_control(sqlite3_file* file, int op, void* arg) {
  return real_of(file)->pMethods->xFileControl(real_of(file), op, arg);
}
int io_sector_size(sqlite3_file* file) { return real_of(file)->pMethods->xSectorSize(real_of(file)); }
int io_device(sqlite3_file* file) { return real_of(file)->pMethods->xDeviceCharacteristics(real_of(file)); }
// Writes to shared memory go through the mapped pointer and not through io_write, so they leave no
// undo record.
int io_shm_map(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
  return real_of(file)->pMethods->xShmMap(real_of(file), page, size, extend, out);
}
int io_shm_lock(sqlite3_file* file, int offset, int n, int flags) {
  return real_of(file)->pMethods->xShmLock(real_of(file), offset, n, flags);
}
void io_shm_barrier(sqlite3_file* file) { real_of(file)->pMethods->xShmBarrier(real_of(file)); }
int io_shm_unmap(sqlite3_file* file, int remove) { return real_of(file)->pMethods->xShmUnmap(real_of(file), remove); }
int io_fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
  return real_of(file)->pMethods->xFetch(real_of(file), offset, amount, out);
}
int io_unfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
  return real_of(file)->pMethods->xUnfetch(real_of(file), offset, page);
}

// The entries are positional and follow the order of sqlite3_io_methods. Version 3 tells SQLite
// that the shared-memory and fetch calls exist, so the real file's table must have them too.
const sqlite3_io_methods kIoMethods = {
    3,           io_close,          io_read,         io_write,         io_truncate,     io_sync,      io_file_size,
    io_lock,     io_unlock,         io_check_reserved, io_file_control, io_sector_size, io_device,  io_shm_map,
    io_shm_lock, io_shm_barrier,    io_shm_unmap,    io_fetch,         io_unfetch,
};

int vfs_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
  // SQLite hands over raw memory, so the path string has to be constructed before it is used.
  auto* f = new (file) FaultyFile{};
  f->base.pMethods = nullptr;
  sqlite3_file* real = real_of(file);
  int rc = g_unix->xOpen(g_unix, name, real, flags, out_flags);
  if (rc != SQLITE_OK || !real->pMethods) {
    f->~FaultyFile();
    // SQLite calls xClose on any file whose pMethods is set, even after a failed open; null keeps
    // it from closing an already destroyed FaultyFile.
    file->pMethods = nullptr;
    return rc;
  }
  if (name) {
    std::error_code ec;
    // copy_synced looks records up by the same canonical form, so both sides must build the key
    // alike.
    fs::path canonical = fs::weakly_canonical(name, ec);
    f->path = ec ? std::string(name) : canonical.string();
  }
  f->base.pMethods = &kIoMethods;
  return SQLITE_OK;
}
// The VFS argument is this layer's own, so the forwarding functions pass g_unix, the object the
// unix functions expect.
int vfs_delete(sqlite3_vfs*, const char* name, int sync_dir) { return g_unix->xDelete(g_unix, name, sync_dir); }
int vfs_access(sqlite3_vfs*, const char* name, int flags, int* out) { return g_unix->xAccess(g_unix, name, flags, out); }
int vfs_full_pathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return g_unix->xFullPathname(g_unix, name, n, out);
}
void* vfs_dl_open(sqlite3_vfs*, const char* name) { return g_unix->xDlOpen(g_unix, name); }
void vfs_dl_error(sqlite3_vfs*, int n, char* out) { g_unix->xDlError(g_unix, n, out); }
void (*vfs_dl_sym(sqlite3_vfs*, void* handle, const char* name))(void) { return g_unix->xDlSym(g_unix, handle, name); }
void vfs_dl_close(sqlite3_vfs*, void* handle) { g_unix->xDlClose(g_unix, handle); }
int vfs_randomness(sqlite3_vfs*, int n, char* out) { return g_unix->xRandomness(g_unix, n, out); }
int vfs_sleep(sqlite3_vfs*, int micros) { return g_unix->xSleep(g_unix, micros); }
int vfs_current_time(sqlite3_vfs*, double* out) { return g_unix->xCurrentTime(g_unix, out); }
int vfs_last_error(sqlite3_vfs*, int n, char* out) { return g_unix->xGetLastError(g_unix, n, out); }
int vfs_current_time_int64(sqlite3_vfs*, sqlite3_int64* out) { return g_unix->xCurrentTimeInt64(g_unix, out); }

}  // namespace

FaultyVfs::FaultyVfs() {
  if (g_vfs) std::abort();  // one at a time
  unix_ = sqlite3_vfs_find("unix");
  if (!unix_) std::abort();
  g_unix = unix_;
  g_vfs = this;
  // Version 2 covers the fields up to xCurrentTimeInt64; the system-call hooks of version 3 are
  // not provided.
  vfs_.iVersion = 2;
  // SQLite allocates this many bytes for each file, so it must hold both FaultyFile and the unix
  // file behind it.
  vfs_.szOsFile = static_cast<int>(sizeof(FaultyFile)) + unix_->szOsFile;
  vfs_.mxPathname = unix_->mxPathname;
  vfs_.zName = "mor-faulty";
  vfs_.xOpen = vfs_open;
  vfs_.xDelete = vfs_delete;
  vfs_.xAccess = vfs_access;
  vfs_.xFullPathname = vfs_full_pathname;
  vfs_.xDlOpen = vfs_dl_open;
  vfs_.xDlError = vfs_dl_error;
  vfs_.xDlSym = vfs_dl_sym;
  vfs_.xDlClose = vfs_dl_close;
  vfs_.xRandomness = vfs_randomness;
  vfs_.xSleep = vfs_sleep;
  vfs_.xCurrentTime = vfs_current_time;
  vfs_.xGetLastError = vfs_last_error;
  vfs_.xCurrentTimeInt64 = vfs_current_time_int64;
  // The 1 makes this the default VFS, so connections opened without a VFS name, as
  // Connection::open does, go through it.
  sqlite3_vfs_register(&vfs_, 1);
}

// Files opened through this VFS must be closed first, since their callbacks use g_vfs.
FaultyVfs::~FaultyVfs() {
  sqlite3_vfs_unregister(&vfs_);
  sqlite3_vfs_register(unix_, 1);
  g_vfs = nullptr;
}

void FaultyVfs::fail_syncs(bool on) {
  std::lock_guard lock(mutex_);
  failing_ = on;
}

int FaultyVfs::failed_syncs() const {
  std::lock_guard lock(mutex_);
  return failed_;
}

void FaultyVfs::on_write(std::function<void(std::string_view, int)> hook) {
  std::lock_guard lock(mutex_);
  // Held by shared_ptr so that a hook replaced while another thread is running it lives until that
  // call ends.
  write_hook_ = hook ? std::make_shared<std::function<void(std::string_view, int)>>(std::move(hook)) : nullptr;
}

bool FaultyVfs::should_fail_sync() {
  std::lock_guard lock(mutex_);
  if (failing_) ++failed_;
  return failing_;
}

void FaultyVfs::before_write(const std::string& path, int bytes) {
  std::shared_ptr<std::function<void(std::string_view, int)>> hook;
  {
    std::lock_guard lock(mutex_);
    hook = write_hook_;
  }
  // Called with the lock released, so the hook may use this object's own methods, which take it.
  if (hook) (*hook)(path, bytes);
}

void FaultyVfs::remember(const std::string& path, Undo undo) {
  std::lock_guard lock(mutex_);
  unsynced_[path].push_back(std::move(undo));
}

void FaultyVfs::forget_unsynced(const std::string& path) {
  std::lock_guard lock(mutex_);
  unsynced_.erase(path);
}

// A missing source leaves the target untouched, and a file with no records is copied as it is.
void FaultyVfs::copy_synced(const fs::path& from, const fs::path& to) const {
  std::error_code ec;
  if (!fs::exists(from, ec)) return;
  std::ifstream in(from, std::ios::binary);
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  {
    std::lock_guard lock(mutex_);
    auto it = unsynced_.find(fs::weakly_canonical(from).string());
    if (it != unsynced_.end()) {
      // Newest first, because each record describes the file just before its own write. Say AB is
      // synced, X is written at offset 1 and then Y at 2, giving AXY: the last record cuts it to
      // AX, the first puts B back, and AB results. Oldest first, two writes to the same place
      // would end with the first write's bytes.
      for (auto undo = it->second.rbegin(); undo != it->second.rend(); ++undo) {
        const size_t offset = static_cast<size_t>(undo->offset);
        // After a truncation the saved tail lies past the current end, so the buffer grows before
        // the copy.
        if (bytes.size() < offset + undo->old_bytes.size()) bytes.resize(offset + undo->old_bytes.size());
        std::memcpy(bytes.data() + offset, undo->old_bytes.data(), undo->old_bytes.size());
        // Drops whatever the undone write had appended.
        bytes.resize(static_cast<size_t>(undo->size_before));
      }
    }
  }
  std::ofstream(to, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace mor::testing
