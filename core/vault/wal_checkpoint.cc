#include "core/vault/wal_checkpoint.h"

#include "core/vault/migrations.h"

namespace mor {

Result<std::unique_ptr<WalCheckpointer>> WalCheckpointer::attach(const std::shared_ptr<VaultShared>& shared) {
  if (!shared->database_path) return fail(CoreError::invalid("the vault has no database file to checkpoint"));
  MOR_ASSIGN(auto conn, sql::Connection::open(*shared->database_path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX));
  // The writer's syncing, so a checkpoint is as durable as one the writer would run.
  MOR_TRY(apply_connection_settings(conn));
  std::unique_ptr<WalCheckpointer> made(new WalCheckpointer(shared, std::move(conn)));
  std::lock_guard lock(shared->writer_mutex);
  sqlite3_wal_hook(shared->writer.raw(), on_commit, made.get());
  return made;
}

WalCheckpointer::WalCheckpointer(std::weak_ptr<VaultShared> shared, sql::Connection conn)
    : shared_(std::move(shared)), conn_(std::move(conn)) {}

WalCheckpointer::~WalCheckpointer() {
  auto shared = shared_.lock();
  if (!shared) return;
  // Under the writer's lock no commit is running the hook while it is replaced.
  std::lock_guard lock(shared->writer_mutex);
  if (shared->writer) sqlite3_wal_autocheckpoint(shared->writer.raw(), kCheckpointFrames);
}

int WalCheckpointer::on_commit(void* self, sqlite3* db, const char* schema, int frames) {
  static_cast<WalCheckpointer*>(self)->wal_frames_.store(frames);
  // What SQLite's own hook does at this size; the commit has succeeded whatever the checkpoint does.
  if (frames >= kCheckpointFrames) (void)sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  return SQLITE_OK;
}

Result<std::optional<CheckpointProgress>> WalCheckpointer::checkpoint_when_due() {
  int frames = wal_frames_.load();
  if (frames < kIdleCheckpointFrames) return std::optional<CheckpointProgress>();
  CheckpointProgress progress;
  int rc = sqlite3_wal_checkpoint_v2(conn_.raw(), "main", SQLITE_CHECKPOINT_PASSIVE, &progress.log_frames,
                                     &progress.checkpointed);
  // Busy: another checkpoint is under way, which does the same work.
  if (rc == SQLITE_BUSY) return std::optional<CheckpointProgress>();
  if (rc != SQLITE_OK) return fail(CoreError::db(rc, sqlite3_errmsg(conn_.raw())));
  // Unless a commit came meanwhile, what is left is what the checkpoint could not copy.
  wal_frames_.compare_exchange_strong(frames, progress.log_frames - progress.checkpointed);
  return std::optional<CheckpointProgress>(progress);
}

}  // namespace mor
