// What one AI application may read of one notebook during one call. The user
// shares contexts, never notebooks, so a note is readable only when every
// context its text was generated from is shared, and the title only when
// every context the notebook draws on is. A notebook outside Knowledge, or
// with no readable note, is to every tool a notebook that is not shared.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/services/mcp/tool_service.h"
#include "core/sql/connection.h"

namespace mor {

struct NotebookReadability {
  std::optional<std::string> title;  // none when withheld
  std::map<std::string, std::set<std::string>> readable_notes;  // note id -> its source contexts
  std::set<std::string> contexts;  // what the notebook draws on
  size_t withheld = 0;              // notes of the tree that are not readable

  bool may_show_note(std::string_view note_id) const { return readable_notes.contains(std::string(note_id)); }
  // What a proposal to change the notebook needs: the title and every note.
  bool readable_entirely() const { return title.has_value() && withheld == 0; }
};

// One call's answers by notebook id (as asked); a none is remembered too.
using NotebookMemo = std::map<std::string, std::optional<NotebookReadability>, std::less<>>;

Result<std::optional<NotebookReadability>> notebook_readability(sql::Connection& conn, const ToolCaller& caller,
                                                                std::string_view notebook_id);

// From the memo when asked before in this call; a failure is not remembered.
Result<std::optional<NotebookReadability>> notebook_access(sql::Connection& conn, const ToolCaller& caller,
                                                           NotebookMemo& memo, std::string_view notebook_id);

}  // namespace mor
