// Full-text merges kept out of the writes. Each full-text index merges nothing
// while a write commits (automerge 0; the crisis merge at 16 segments of a level
// stays as the guard under a long burst of writes), and the merging is done in
// idle time, a few pages at a time, each step holding the writer only briefly.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "core/vault/vault.h"

namespace mor {

inline constexpr int kMergePagesPerStep = 64;

// Sets every full-text index of the vault to merge nothing inside a write; writes only what differs.
Status apply_fulltext_merge_settings(sql::Connection& writer);

// One step of idle merging: up to `pages` pages of merge work on the first
// index that has some, in one short write. False when no index had any left.
Result<bool> merge_fulltext_step(VaultShared& shared, int pages = kMergePagesPerStep);

// Merges in idle time: once `idle` has passed after the last announced write
// without another, runs steps until none is left or another write comes.
class IdleFulltextMerger {
 public:
  static std::shared_ptr<IdleFulltextMerger> start(const std::shared_ptr<VaultShared>& shared,
                                                   std::chrono::milliseconds idle);
  IdleFulltextMerger(std::weak_ptr<VaultShared> shared, std::chrono::milliseconds idle);
  ~IdleFulltextMerger();
  IdleFulltextMerger(const IdleFulltextMerger&) = delete;
  IdleFulltextMerger& operator=(const IdleFulltextMerger&) = delete;

  // Called after each announced write: the idle wait starts again.
  void wrote();

 private:
  void run();

  std::weak_ptr<VaultShared> shared_;
  std::chrono::milliseconds idle_;
  std::mutex mutex_;
  std::condition_variable wake_;
  uint64_t writes_ = 0;  // guarded by mutex_
  bool pending_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace mor
