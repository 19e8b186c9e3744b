// The one write path. In order: the writer lock, the closing guard,
// BEGIN IMMEDIATE, the time (the clock override when set), the body, the
// change batch built inside the transaction, COMMIT, the unlock, then the
// announcement outside the lock. A failed body or COMMIT rolls everything back
// and announces nothing.
#pragma once

#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/changes/change_record.h"
#include "core/changes/collect.h"
#include "core/changes/notify.h"
#include "core/vault/vault.h"

namespace mor {

struct WriteTx {
  sql::Connection& conn;
  std::string device_id;
  Actor actor;
  int64_t now = 0;
  std::vector<ChangeRecord> changes;
  int64_t first_seq = 0;
  int64_t last_seq = 0;
};

// Appends a change-log row for the thing and remembers it for the announcement.
Status record_change(WriteTx& tx, std::string_view entity_type, std::string_view entity_id, std::string_view op,
                     int64_t rev);

namespace detail {
// Locked, not closing, BEGIN IMMEDIATE done: the open transaction and its time.
struct OpenWrite {
  std::unique_lock<std::mutex> lock;
  sql::Transaction tx;
  int64_t now;
};
Result<OpenWrite> begin_write(VaultShared& shared);
// Builds the batch of a write that recorded changes, then commits.
Result<std::optional<ChangeBatch>> finish_write(OpenWrite& open, WriteTx& tx);
}  // namespace detail

// Runs `body(WriteTx&)` (returning Result<T>) as one write as `actor`.
template <class Body>
auto write_tx(const Vault& vault, const Actor& actor, Body&& body) -> std::invoke_result_t<Body, WriteTx&> {
  VaultShared& shared = *vault.shared;
  std::optional<ChangeBatch> batch;
  auto result = [&]() -> std::invoke_result_t<Body, WriteTx&> {
    MOR_ASSIGN(detail::OpenWrite open, detail::begin_write(shared));
    WriteTx tx{shared.writer, shared.device_id, actor, open.now};
    auto value = body(tx);
    if (!value) return value;  // the open transaction rolls back as it goes out of scope
    MOR_ASSIGN(batch, detail::finish_write(open, tx));
    return value;
  }();
  if (result && batch) notify_changes(shared, *batch);
  return result;
}

template <class Body>
auto write_tx(const Vault& vault, Body&& body) {
  return write_tx(vault, vault.actor, std::forward<Body>(body));
}

}  // namespace mor
