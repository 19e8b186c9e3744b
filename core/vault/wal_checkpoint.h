// Checkpoints kept out of the user's writes where they can be. A commit that
// leaves kCheckpointFrames frames in the WAL checkpoints inside itself, as
// SQLite does by default; in idle time, once the WAL holds
// kIdleCheckpointFrames, a connection of the checkpointer's own checkpoints it
// without the writer's lock, so that writes separated by pauses never meet one.
// Between pauses the checkpoint is left alone: one that runs beside a burst of
// writes slows every one of them (its syncs and the WAL's locks), and one
// after every pause would make each next write start the WAL afresh, which
// costs it a sync of its own.
#pragma once

#include <atomic>
#include <memory>

#include "core/vault/vault.h"

namespace mor {

inline constexpr int kCheckpointFrames = 1000;
inline constexpr int kIdleCheckpointFrames = kCheckpointFrames / 2;

// What one checkpoint found: the WAL's frames and how many of them are now in the database.
struct CheckpointProgress {
  int log_frames = 0;
  int checkpointed = 0;
};

class WalCheckpointer {
 public:
  // Opens the checkpointing connection and hooks the writer's commits.
  static Result<std::unique_ptr<WalCheckpointer>> attach(const std::shared_ptr<VaultShared>& shared);
  // Gives the writer SQLite's own checkpointing back.
  ~WalCheckpointer();
  WalCheckpointer(const WalCheckpointer&) = delete;
  WalCheckpointer& operator=(const WalCheckpointer&) = delete;

  // The WAL's frames not yet in the database, as the last commit or checkpoint left them.
  int wal_frames() const { return wal_frames_.load(); }
  // Checkpoints passively, never locking the writer, when the WAL holds
  // kIdleCheckpointFrames or more; nullopt when it holds fewer.
  Result<std::optional<CheckpointProgress>> checkpoint_when_due();

 private:
  WalCheckpointer(std::weak_ptr<VaultShared> shared, sql::Connection conn);
  static int on_commit(void* self, sqlite3* db, const char* schema, int frames);

  std::weak_ptr<VaultShared> shared_;
  sql::Connection conn_;
  std::atomic<int> wal_frames_{0};
};

}  // namespace mor
