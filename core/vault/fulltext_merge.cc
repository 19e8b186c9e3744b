#include "core/vault/fulltext_merge.h"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <vector>

#include "core/changes/notify.h"
#include "core/vault/write_tx.h"

namespace mor {

namespace {

Result<std::vector<std::string>> fulltext_tables(sql::Connection& conn) {
  MOR_ASSIGN(auto stmt, conn.cached("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                    "sql LIKE 'CREATE VIRTUAL TABLE % USING fts5%' ORDER BY name"));
  std::vector<std::string> names;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) break;
    MOR_ASSIGN(std::string name, stmt.text(0));
    names.push_back(std::move(name));
  }
  return names;
}

// FTS5 keeps an index's structure record, its list of segments by level and
// any merge under way, in row 10 of its data table. Nullopt when there is none.
Result<std::optional<std::string>> structure_record(sql::Connection& conn, const std::string& table) {
  MOR_ASSIGN(auto stmt, conn.cached(fmt::format("SELECT block FROM \"{}_data\" WHERE id = 10", table)));
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return std::optional<std::string>();
  MOR_ASSIGN(auto block, stmt.blob(0));
  return std::optional<std::string>(std::in_place, block.begin(), block.end());
}

// The indexes whose structure has changed since they were found settled.
Result<std::vector<std::string>> unsettled_tables(sql::Connection& conn, const SettledIndexes& settled) {
  MOR_ASSIGN(auto tables, fulltext_tables(conn));
  std::vector<std::string> changed;
  for (auto& table : tables) {
    MOR_ASSIGN(auto record, structure_record(conn, table));
    auto found = settled.find(table);
    if (!record || found == settled.end() || found->second != *record) changed.push_back(std::move(table));
  }
  return changed;
}

std::unique_ptr<WalCheckpointer> checkpointer_for(const std::shared_ptr<VaultShared>& shared) {
  auto made = WalCheckpointer::attach(shared);
  return made ? std::move(*made) : nullptr;
}

}  // namespace

Status apply_fulltext_merge_settings(sql::Connection& writer) {
  MOR_ASSIGN(auto tables, fulltext_tables(writer));
  MOR_ASSIGN(auto tx, sql::Transaction::begin(writer, "BEGIN IMMEDIATE"));
  for (const auto& table : tables) {
    // Table names come from the schema itself, never from outside.
    MOR_ASSIGN(auto current, writer.prepare(fmt::format("SELECT v FROM \"{}_config\" WHERE k = 'automerge'", table)));
    MOR_ASSIGN(bool row, current.step());
    if (row) {
      MOR_ASSIGN(auto value, current.optional_integer(0));
      if (value == 0) continue;
    }
    current = {};
    MOR_TRY(writer.exec(fmt::format("INSERT INTO \"{0}\"(\"{0}\", rank) VALUES ('automerge', 0)", table)));
  }
  return tx.commit();
}

Result<bool> merge_fulltext_step(VaultShared& shared, int pages, SettledIndexes* settled) {
  std::vector<std::string> tables;
  if (settled) {
    // Looked at without the writer's lock: most steps find nothing and end here.
    MOR_ASSIGN(tables, with_reader(shared, [&](sql::Connection& c) { return unsettled_tables(c, *settled); }));
    if (tables.empty()) return false;
  }
  MOR_ASSIGN(detail::OpenWrite open, detail::begin_write(shared));
  sql::Connection& conn = shared.writer;
  if (!settled) {
    MOR_ASSIGN(tables, fulltext_tables(conn));
  }
  bool worked = false;
  for (const auto& table : tables) {
    int64_t before = sqlite3_total_changes64(conn.raw());
    MOR_ASSIGN(auto merge, conn.cached(fmt::format("INSERT INTO \"{0}\"(\"{0}\", rank) VALUES ('merge', ?1)", table)));
    merge.bind(1, pages);
    MOR_TRY(merge.run());
    merge = {};
    // A merge that did work changes two rows or more; one index a step keeps the step short.
    if (sqlite3_total_changes64(conn.raw()) - before >= 2) {
      worked = true;
      break;
    }
    if (settled) {
      // Read inside this write, so no commit can come between the merge and the record.
      MOR_ASSIGN(auto record, structure_record(conn, table));
      if (record) (*settled)[table] = std::move(*record);
    }
  }
  MOR_TRY(open.tx.commit());
  return worked;
}

std::shared_ptr<IdleFulltextMerger> IdleFulltextMerger::start(const std::shared_ptr<VaultShared>& shared,
                                                              std::chrono::milliseconds idle) {
  auto merger = std::make_shared<IdleFulltextMerger>(shared, idle);
  std::weak_ptr<IdleFulltextMerger> weak = merger;
  add_change_listener(*shared, [weak](const ChangeBatch&) {
    if (auto m = weak.lock()) m->wrote();
  });
  merger->wrote();  // a vault may open with merging left to do
  return merger;
}

IdleFulltextMerger::IdleFulltextMerger(const std::shared_ptr<VaultShared>& shared, std::chrono::milliseconds idle)
    : shared_(shared), idle_(idle), checkpointer_(checkpointer_for(shared)), thread_([this] { run(); }) {}

IdleFulltextMerger::~IdleFulltextMerger() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void IdleFulltextMerger::wrote() {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    ++writes_;
    last_write_ = std::chrono::steady_clock::now();
    // Only a thread waiting for a first write is woken: one already waiting
    // out an idle period finds the later writes when its wait ends, so a
    // write in a burst costs no wake-up.
    wake = !pending_;
    pending_ = true;
  }
  if (wake) wake_.notify_all();
}

int IdleFulltextMerger::checkpoints() const {
  std::lock_guard lock(mutex_);
  return checkpoints_;
}

CheckpointProgress IdleFulltextMerger::last_checkpoint() const {
  std::lock_guard lock(mutex_);
  return last_checkpoint_;
}

Result<bool> IdleFulltextMerger::upkeep_step() {
  auto shared = shared_.lock();
  if (!shared) return false;
  std::lock_guard work(work_mutex_);
  MOR_ASSIGN(bool merged, merge_fulltext_step(*shared, kMergePagesPerStep, &settled_));
  if (merged) return true;
  if (!checkpointer_ || shared->closing.load()) return false;
  MOR_ASSIGN(auto checkpointed, checkpointer_->checkpoint_when_due());
  if (checkpointed) {
    std::lock_guard lock(mutex_);
    ++checkpoints_;
    last_checkpoint_ = *checkpointed;
  }
  return false;
}

Status IdleFulltextMerger::upkeep_now() {
  for (;;) {
    MOR_ASSIGN(bool more, upkeep_step());
    if (!more) return {};
  }
}

void IdleFulltextMerger::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || pending_; });
    // Wait until a whole idle period passes after the last write.
    while (!stopping_ && std::chrono::steady_clock::now() < last_write_ + idle_)
      wake_.wait_until(lock, last_write_ + idle_, [&] { return stopping_; });
    if (stopping_) return;
    pending_ = false;
    uint64_t seen = writes_;
    while (!stopping_ && writes_ == seen) {
      lock.unlock();
      Result<bool> more = upkeep_step();
      lock.lock();
      if (!more || !*more) break;  // all done, or the vault is closing
    }
  }
}

}  // namespace mor
