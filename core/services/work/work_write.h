// The work timer's own write: the writer lock, the closing refusal, BEGIN
// IMMEDIATE and COMMIT, and nothing else. No change-log rows and no
// announcement: the timer's page reads the status itself. The times a body
// stamps are taken by its caller from the system clock before the lock; the
// vault's clock override never applies to the timer.
#pragma once

#include <type_traits>

#include "core/vault/write_tx.h"

namespace mor {

// Runs `body(sql::Connection&)` (returning Result<T> or Status) in one transaction.
template <class Body>
auto work_write(VaultShared& shared, Body&& body) -> std::invoke_result_t<Body, sql::Connection&> {
  MOR_ASSIGN(detail::OpenWrite open, detail::begin_write(shared));
  auto value = body(shared.writer);
  if (!value) return value;  // rolled back as the transaction goes out of scope
  MOR_TRY(open.tx.commit());
  return value;
}

}  // namespace mor
