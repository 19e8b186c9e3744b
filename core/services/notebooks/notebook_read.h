// One notebook in full: its linked thoughts (with their contexts' state) and
// its live notes in the notebook's order. A deleted notebook still has a detail.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/records/entry.h"
#include "core/records/note.h"
#include "core/sql/connection.h"

namespace mor {

struct LinkedThought {
  std::string id;
  std::string context_id;
  std::string context_title;
  bool context_archived = false;
  bool context_deleted = false;
  EntryKind kind = EntryKind::Thought;
  std::string body;  // cut to the reader's number of characters
  int64_t created_at = 0;
  bool deleted = false;
  int64_t linked_at = 0;
};

struct NotebookDetail {
  std::string id;
  std::string title;
  int64_t rev = 0;
  int64_t created_at = 0;
  bool deleted = false;
  std::vector<LinkedThought> thoughts;  // live links, by the thought's created_at, then id
  std::vector<Note> notes;              // live notes by position, created_at, rid
};

// NotFound "notebook <id>" when there is no row; `cut` counts characters.
Result<NotebookDetail> load_notebook_detail(sql::Connection& conn, std::string_view id, int64_t cut);
Result<std::vector<Note>> list_notebook_notes(sql::Connection& conn, std::string_view notebook_id);

// Walks a list of notebook ids, reading each with the whole text of its
// linked thoughts; the first error ends the walk.
class NotebookIds {
 public:
  explicit NotebookIds(std::vector<std::string> ids) : ids_(std::move(ids)) {}
  const std::string* next() { return at_ < ids_.size() ? &ids_[at_++] : nullptr; }

 private:
  std::vector<std::string> ids_;
  size_t at_ = 0;
};
// None once every id has been read.
Result<std::optional<NotebookDetail>> next_export_notebook(NotebookIds& ids, sql::Connection& conn);

}  // namespace mor
