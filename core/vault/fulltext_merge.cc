#include "core/vault/fulltext_merge.h"

#include <fmt/format.h>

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

Result<bool> merge_fulltext_step(VaultShared& shared, int pages) {
  MOR_ASSIGN(detail::OpenWrite open, detail::begin_write(shared));
  sql::Connection& conn = shared.writer;
  MOR_ASSIGN(auto tables, fulltext_tables(conn));
  bool worked = false;
  for (const auto& table : tables) {
    int64_t before = sqlite3_total_changes64(conn.raw());
    MOR_ASSIGN(auto merge, conn.cached(fmt::format("INSERT INTO \"{0}\"(\"{0}\", rank) VALUES ('merge', ?1)", table)));
    merge.bind(1, pages);
    MOR_TRY(merge.run());
    // A merge that did work changes two rows or more; one index a step keeps the step short.
    if (sqlite3_total_changes64(conn.raw()) - before >= 2) {
      worked = true;
      break;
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

IdleFulltextMerger::IdleFulltextMerger(std::weak_ptr<VaultShared> shared, std::chrono::milliseconds idle)
    : shared_(std::move(shared)), idle_(idle), thread_([this] { run(); }) {}

IdleFulltextMerger::~IdleFulltextMerger() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void IdleFulltextMerger::wrote() {
  {
    std::lock_guard lock(mutex_);
    ++writes_;
    pending_ = true;
  }
  wake_.notify_all();
}

void IdleFulltextMerger::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || pending_; });
    if (stopping_) return;
    // Wait until a whole idle period passes without another write.
    uint64_t seen = writes_;
    if (wake_.wait_for(lock, idle_, [&] { return stopping_ || writes_ != seen; })) continue;
    pending_ = false;
    while (!stopping_ && writes_ == seen) {
      lock.unlock();
      auto shared = shared_.lock();
      Result<bool> worked = shared ? merge_fulltext_step(*shared) : Result<bool>(false);
      lock.lock();
      if (!worked || !*worked) break;  // nothing left, or the vault is closing
    }
  }
}

}  // namespace mor
