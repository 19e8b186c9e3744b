// A read of several statements that must see one moment of the database:
// the reader's lock (the writer's when there is no reader) and a deferred
// transaction around the whole read, so that no write commits in between.
#pragma once

#include <type_traits>
#include <utility>

#include "core/vault/vault.h"

namespace mor {

// Runs `read(sql::Connection&)` (returning Result<T>) inside one read
// transaction; with_reader opens it for every read, this name says it is needed.
template <class F>
auto with_read_tx(VaultShared& shared, F&& read) -> std::invoke_result_t<F, sql::Connection&> {
  return with_reader(shared, std::forward<F>(read));
}

}  // namespace mor
