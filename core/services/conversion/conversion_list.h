// The conversions the pages list: the open ones (running, review, stopped,
// failed), or all of them, never one set aside; newest change first, ties by
// id. A proposal from an AI application is listed with the application's name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/services/conversion/generation.h"
#include "core/sql/connection.h"

namespace mor {

struct ConversionListItem {
  std::string id;
  std::string context_id;
  std::string context_title;  // empty when no context row has the id
  std::string title;          // the user's title, else the model's
  ConversionStatus status = ConversionStatus::Running;
  std::optional<std::string> exploration_id;
  int64_t updated_at = 0;
  bool updates = false;                    // the scope names a notebook it updates
  std::optional<std::string> proposed_by;  // the proposing application
};

// One query on the caller's connection. Db for a failing query or column, an
// unknown status word included.
Result<std::vector<ConversionListItem>> list_conversions(sql::Connection& conn, bool all);

}  // namespace mor
