// A read of several statements that must see one moment of the database:
// the reader's lock (the writer's when there is no reader) and a deferred
// transaction around the whole read, so that no write commits in between.
#pragma once

#include <type_traits>

#include "core/vault/vault.h"

namespace mor {

// Runs `read(sql::Connection&)` (returning Result<T>) inside one read transaction.
template <class F>
auto with_read_tx(VaultShared& shared, F&& read) -> std::invoke_result_t<F, sql::Connection&> {
  return with_reader(shared, [&](sql::Connection& conn) -> std::invoke_result_t<F, sql::Connection&> {
    MOR_ASSIGN(auto tx, sql::Transaction::begin(conn, "BEGIN DEFERRED"));
    auto value = read(conn);
    // Nothing was written: ending the transaction either way releases the snapshot.
    tx.rollback();
    return value;
  });
}

}  // namespace mor
