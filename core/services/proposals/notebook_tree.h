// A notebook as readers outside the notebook view need it: its notes in
// outline order with who wrote each one's text, and the contexts that the
// notebook and each generated note draw on. Reads run on the caller's
// connection (a read or the caller's own write) and cut nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/records/note_hash.h"
#include "core/sql/connection.h"

namespace mor {

struct OutlineNote {
  std::string id;
  int64_t rev = 0;
  std::optional<std::string> parent_id;  // as stored
  std::string title;
  std::string body;
  std::optional<std::string> generated_hash;
  uint8_t depth = 0;  // saturates at 255
};

struct TreeNote : OutlineNote {
  WrittenBy written_by = WrittenBy::User;
  // The contexts of the sources of the note's latest generation; empty unless
  // the text is still the generated one, since an edit no longer stands for them.
  std::set<std::string> source_contexts;
};

struct NotebookTree {
  std::string id;
  std::string title;
  std::set<std::string> contexts;  // linked thoughts' and contexts', and every note source's
  std::vector<TreeNote> notes;     // outline order
};

// The live notes depth first, each level by position, created_at, id; a note
// whose parent is not live sits at the top level.
Result<std::vector<OutlineNote>> notebook_outline(sql::Connection& conn, std::string_view notebook_id);

// The notebook's title as stored, deleted or not; an id without a row is a database no-row error.
Result<std::string> stored_notebook_title(sql::Connection& conn, std::string_view notebook_id);

// A deleted notebook is read too; an id without a row is a database no-row error.
Result<NotebookTree> load_notebook_tree(sql::Connection& conn, std::string_view notebook_id);

}  // namespace mor
