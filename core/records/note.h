// A notebook's note (a row of exploration_notes) and the small reads that the
// note tree's writers share. Siblings are the live notes of one notebook with
// the same parent (NULL matching NULL), ordered by position, created_at, rid.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/base/actor.h"
#include "core/sql/connection.h"

namespace mor {

struct Note {
  std::string id;
  std::string exploration_id;
  std::optional<std::string> parent_id;  // none at the top level
  std::string title;
  std::string body;
  int64_t position = 0;
  int64_t created_at = 0;
  int64_t updated_at = 0;
  int64_t rev = 0;
  Actor origin;
};

// Every read of a note selects these columns in this order.
inline constexpr std::string_view kNoteColumns =
    "id, exploration_id, parent_id, title, body, position, created_at, updated_at, rev, origin_kind, origin_identity";

Result<Note> note_from_row(const sql::Statement& row);
// The live note, or NotFound "note <id>".
Result<Note> load_note(sql::Connection& conn, std::string_view id);
// The live notes under `parent_id` (none: the top level) in sibling order.
Result<std::vector<Note>> load_sibling_notes(sql::Connection& conn, std::string_view notebook_id,
                                             const std::optional<std::string>& parent_id);

// Succeeds for a live notebook; NotFound "notebook <id>" when there is no row,
// Invalid "this notebook was deleted: restore it from Recently deleted" when deleted.
Status ensure_notebook_live(sql::Connection& conn, std::string_view notebook_id);
// The notebook's rev, deleted or not; a missing notebook is a Db no-row error.
Result<int64_t> notebook_rev(sql::Connection& conn, std::string_view notebook_id);

}  // namespace mor
