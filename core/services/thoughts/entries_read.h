// A context's live thoughts, every kind and state (moved ones included),
// oldest first, ties in insertion order.
#pragma once

#include <vector>

#include "core/records/entry.h"
#include "core/vault/vault.h"

namespace mor {

// On the caller's connection (its lock or its transaction); the context itself is not looked up.
Result<std::vector<Entry>> list_context_entries(sql::Connection& conn, std::string_view context_id);
Result<std::vector<Entry>> list_context_entries(const Vault& vault, std::string_view context_id);

}  // namespace mor
