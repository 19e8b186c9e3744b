// The list of notebooks the pickers search: live notebooks, the most recently
// worked on first, matched by their title, a live note's title or a linked
// live thought's text.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/vault/vault.h"

namespace mor {

struct NotebookListItem {
  std::string id;
  std::string title;
  int64_t notes = 0;       // live notes
  int64_t thoughts = 0;    // live thought links, whatever the thoughts' state
  int64_t updated_at = 0;  // the later of the notebook's and its newest note's, deleted notes included
  bool linked = false;     // a live link joins it to the thought asked about
  bool in_knowledge = false;
};

// The most a list answers.
inline constexpr int64_t kNotebookListLimit = 100;

// A query that is blank once trimmed filters nothing. Matching is SQLite's
// LIKE: "%", "_" and "\" literal, case folded for ASCII letters only.
Result<std::vector<NotebookListItem>> list_notebooks(const Vault& vault, const std::optional<std::string>& query,
                                                     const std::optional<std::string>& thought_id);

// The list's statement: ?1 the pattern or NULL, ?2 the thought id or NULL, ?3 the limit.
extern const std::string_view kNotebookListSql;

// The LIKE pattern of a query (escaped with "\", wrapped in "%"), or none.
std::optional<std::string> notebook_list_pattern(const std::optional<std::string>& query);

}  // namespace mor
