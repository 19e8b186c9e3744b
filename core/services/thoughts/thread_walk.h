// What one deletion took together: a thought with the thoughts beneath it,
// and an Inbox item with the items beneath it. "Together" means the same
// deleted_at, which a deletion stamps on every row it deletes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/sql/connection.h"

namespace mor {

// Live: the live thoughts beneath. Deleted at d: the thoughts beneath deleted at d.
struct ThreadMode {
  std::optional<int64_t> deleted_at;

  static ThreadMode live() { return {}; }
  static ThreadMode deleted(int64_t at) { return {at}; }
};

struct ThreadEntry {
  std::string id;
  int64_t rev = 0;
  bool operator==(const ThreadEntry&) const = default;
};

// Breadth-first from `entry_id` (first), children in created_at, rid order;
// each id once, so a loop of parent links ends. A thought whose row (in live
// mode: live row) is missing fails the walk with a Db no-row error.
Result<std::vector<ThreadEntry>> thread_entry_ids(sql::Connection& conn, std::string_view entry_id, ThreadMode mode);
// The ids of the deleted-mode walk, same order.
Result<std::vector<std::string>> deleted_thread_ids(sql::Connection& conn, std::string_view entry_id,
                                                    int64_t deleted_at);

// A deleted Inbox item and, level by level, the items beneath it deleted at the
// same moment in the same triage state; empty when the item is live or missing.
Result<std::vector<std::string>> capture_group_ids(sql::Connection& conn, std::string_view capture_id);

}  // namespace mor
