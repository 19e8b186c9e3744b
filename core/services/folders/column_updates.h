// The two updates every folder and archive operation writes through: a few
// named columns, then updated_at = now and rev + 1, and one change-log "put"
// at the new rev. No revision is written and last_active_at never moves.
//
// `assignments` is one of the callers' fixed texts ("parent_id = ?3",
// "archived_at = NULL, folder_id = ?3", …); no user text ever goes into it.
// The extra values bind ?3, ?4 in order. The statement has no deleted_at
// test: callers have checked the row first, so a missing one is a Db error.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/vault/write_tx.h"

namespace mor {

using ColumnValue = std::variant<std::optional<std::string>, int64_t>;

// Gives the folder's new rev.
Result<int64_t> update_folder_columns(WriteTx& tx, std::string_view id, std::string_view assignments,
                                      const std::vector<ColumnValue>& values = {});
Status update_context_columns(WriteTx& tx, std::string_view id, std::string_view assignments,
                              const std::vector<ColumnValue>& values = {});

}  // namespace mor
