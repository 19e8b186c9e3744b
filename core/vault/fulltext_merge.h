// Full-text merges kept out of the writes. Each full-text index merges nothing
// while a write commits (automerge 0; the crisis merge at 16 segments of a level
// stays as the guard under a long burst of writes), and the merging is done in
// idle time, a few pages at a time, each step holding the writer only briefly.
// After merging, the same idle time checkpoints the WAL when it has grown, so
// that neither lands inside a user's write.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/vault/vault.h"
#include "core/vault/wal_checkpoint.h"

namespace mor {

inline constexpr int kMergePagesPerStep = 64;

// Sets every full-text index of the vault to merge nothing inside a write; writes only what differs.
Status apply_fulltext_merge_settings(sql::Connection& writer);

// The indexes the idle merging found with nothing to merge, each with its
// structure record (its list of segments) as it was then. While that record
// is unchanged the index has nothing new to merge.
using SettledIndexes = std::map<std::string, std::string>;

// One step of idle merging: up to `pages` pages of merge work on the first
// index that has some, in one short write. False when no index had any left.
// With `settled`, the step looks (on the reader) only at indexes changed since
// they were found settled, and when there is none begins no write at all.
Result<bool> merge_fulltext_step(VaultShared& shared, int pages = kMergePagesPerStep,
                                 SettledIndexes* settled = nullptr);

// Merges in idle time: once `idle` has passed after the last announced write
// without another, runs steps until none is left or another write comes, then
// checkpoints the WAL when that is due (see WalCheckpointer).
class IdleFulltextMerger {
 public:
  static std::shared_ptr<IdleFulltextMerger> start(const std::shared_ptr<VaultShared>& shared,
                                                   std::chrono::milliseconds idle);
  IdleFulltextMerger(const std::shared_ptr<VaultShared>& shared, std::chrono::milliseconds idle);
  ~IdleFulltextMerger();
  IdleFulltextMerger(const IdleFulltextMerger&) = delete;
  IdleFulltextMerger& operator=(const IdleFulltextMerger&) = delete;

  // Called after each announced write: the idle wait starts again.
  void wrote();
  // Does an idle period's work at once on the caller's thread: merges to the
  // end, then checkpoints when due. For benchmarks and tests.
  Status upkeep_now();

  // The checkpoints run so far and what the last one found.
  int checkpoints() const;
  CheckpointProgress last_checkpoint() const;

 private:
  void run();
  // One merge step, or once none is left the checkpoint when due; false when all is done.
  Result<bool> upkeep_step();

  std::weak_ptr<VaultShared> shared_;
  std::chrono::milliseconds idle_;
  std::unique_ptr<WalCheckpointer> checkpointer_;  // none: the writer checkpoints as SQLite does
  std::mutex work_mutex_;  // one upkeep step at a time; guards settled_
  SettledIndexes settled_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  uint64_t writes_ = 0;  // guarded by mutex_, as are the times, flags and counts below
  std::chrono::steady_clock::time_point last_write_;
  bool pending_ = false;
  bool stopping_ = false;
  int checkpoints_ = 0;
  CheckpointProgress last_checkpoint_;
  std::thread thread_;
};

}  // namespace mor
