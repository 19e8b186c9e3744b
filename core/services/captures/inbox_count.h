// The number the sidebar shows beside the Inbox.
#pragma once

#include <cstdint>

#include "core/vault/vault.h"

namespace mor {

// Top-level Inbox tasks that are not done or hold a task, at any depth, that
// is not done. A task whose parent is not in the Inbox counts as top-level.
Result<int64_t> capture_inbox_count(const Vault& vault);

}  // namespace mor
