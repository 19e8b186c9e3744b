// Catching up with the change log: what changed after a given seq (at most
// 5000 rows, else an overflow that tells the reader to reload everything),
// and where the log stands.
#pragma once

#include "core/changes/change_batch.h"
#include "core/vault/vault.h"

namespace mor {

inline constexpr int64_t kCatchUpLimit = 5000;

Result<int64_t> current_change_seq(sql::Connection& conn);
Result<ChangeBatch> changes_since(VaultShared& shared, int64_t after);
Result<int64_t> change_seq(VaultShared& shared);

}  // namespace mor
