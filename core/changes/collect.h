// Turns a write's change records into events: one per thing (the last record
// decides deletion; a first "put" at rev 1 is a creation unless the thing was
// already in the change log), with the context, parent and ends looked up, and
// more than 40 like events of one kind, op and context folded into a group.
#pragma once

#include <vector>

#include "core/changes/change_batch.h"
#include "core/changes/change_record.h"
#include "core/sql/connection.h"

namespace mor {

inline constexpr size_t kGroupThreshold = 40;

// Never fails: a failed lookup is an absent value.
std::vector<ChangeEvent> collect_changes(sql::Connection& conn, const std::vector<ChangeRecord>& records);

}  // namespace mor
