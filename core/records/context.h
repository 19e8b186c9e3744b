// The context record: a project or topic holding a stream of thoughts.
#pragma once

#include <optional>
#include <string>

#include "core/base/actor.h"
#include "core/base/json.h"
#include "core/records/row_readers.h"
#include "core/sql/connection.h"

namespace mor {

struct Context {
  std::string id;
  std::optional<std::string> parent_id;
  std::string title;
  std::string description;
  std::optional<Finished> finished;
  std::string current_state;
  std::string next_action;
  std::string scratchpad;
  std::string outcome;
  int64_t last_active_at = 0;
  int64_t created_at = 0;
  int64_t updated_at = 0;
  int64_t rev = 0;
  std::optional<std::string> folder_id;
  std::optional<int64_t> archived_at;
  Actor origin;
};

// Every read of a whole context selects these columns in this order.
inline constexpr std::string_view kContextColumns =
    "id, parent_id, title, description, finished, current_state, next_action, scratchpad, outcome, "
    "last_active_at, created_at, updated_at, rev, folder_id, archived_at, origin_kind, origin_identity";

// Reads the first thirteen columns (id .. rev); folder, archive time and origin stay empty.
Result<Context> context_from_row(const sql::Statement& row);
// A row of kContextColumns: all sixteen fields.
Result<Context> context_from_full_row(const sql::Statement& row);

// The live context (archived or not), or NotFound "context <id>".
Result<Context> load_context(sql::Connection& conn, std::string_view id);
// The live context outside the Archive; an archived one is refused.
Result<Context> require_unarchived_context(sql::Connection& conn, std::string_view id);

// What a revision of a context holds.
TextMap context_revision_fields(const Context& context);

}  // namespace mor
