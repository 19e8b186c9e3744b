/*
 * Opens and finishes a write around the caller's body, and logs the changes the body makes.
 * begin_write hands over the lock, transaction and time, record_change gathers records in the
 * WriteTx, and finish_write turns them into a batch and commits.
 */
#include "core/vault/write_tx.h"

#include "core/base/clock.h"
#include "core/vault/recorders.h"

namespace mor {

Status record_change(WriteTx& tx, std::string_view entity_type, std::string_view entity_id, std::string_view op,
                     int64_t rev) {
  MOR_ASSIGN(int64_t seq, insert_change_log(tx.conn, tx.now, tx.actor, entity_type, entity_id, op, rev));
  // Zero means nothing is recorded yet: after rows 7 and 8, first_seq is 7 and last_seq 8.
  if (tx.first_seq == 0) tx.first_seq = seq;
  tx.last_seq = seq;
  tx.changes.push_back({std::string(entity_type), std::string(entity_id), seq, op == "delete", op == "put" && rev == 1});
  return {};
}

namespace detail {

Result<OpenWrite> begin_write(VaultShared& shared) {
  std::unique_lock lock(shared.writer_mutex);
  if (shared.closing.load()) return fail(CoreError::invalid(std::string(kClosingText)));
  MOR_ASSIGN(auto tx, sql::Transaction::begin(shared.writer, "BEGIN IMMEDIATE"));
  int64_t override_ms = shared.clock_override.load();
  // The lock precedes the transaction in OpenWrite, so destruction rolls back before the writer is
  // released.
  return OpenWrite{std::move(lock), std::move(tx), override_ms != 0 ? override_ms : now_ms()};
}

Result<std::optional<ChangeBatch>> finish_write(OpenWrite& open, WriteTx& tx) {
  std::optional<ChangeBatch> batch;
  if (!tx.changes.empty())
    batch = ChangeBatch{collect_changes(tx.conn, tx.changes), tx.last_seq, tx.first_seq, false};
  MOR_TRY(open.tx.commit());
  open.lock.unlock();
  return batch;
}

}  // namespace detail
}  // namespace mor
