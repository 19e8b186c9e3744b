// One global-search hit per matching row, and the mappers that read each of
// the seven kinds of row (their column order is the order of the statements
// in search_vault.cc).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/records/entity_type.h"
#include "core/sql/statement.h"

namespace mor {

struct SearchHit {
  EntityType entity_type = EntityType::Context;
  std::string id;
  std::optional<std::string> context_id;     // a context's own id for a context hit
  std::optional<std::string> context_title;  // the notebook's title for a note
  std::string title;
  std::string snippet;  // hit words between « and », cut text marked with …
  std::optional<std::string> kind;
  int64_t updated_at = 0;
  std::optional<std::string> notebook_id;
};

// The reply of search and archive_search; `notes` holds the notebook hits, then the note hits.
struct SearchResults {
  std::vector<SearchHit> contexts;
  std::vector<SearchHit> entries;
  std::vector<SearchHit> captures;
  std::vector<SearchHit> references;
  std::vector<SearchHit> checkpoints;
  std::vector<SearchHit> notes;
};

// Titles made from a longer text are its first non-empty line, cut to this many characters.
inline constexpr size_t kHitTitleChars = 90;

Result<SearchHit> context_hit_from_row(const sql::Statement& row);
Result<SearchHit> entry_hit_from_row(const sql::Statement& row);
Result<SearchHit> capture_hit_from_row(const sql::Statement& row);
Result<SearchHit> ref_hit_from_row(const sql::Statement& row);
Result<SearchHit> checkpoint_hit_from_row(const sql::Statement& row);
Result<SearchHit> notebook_hit_from_row(const sql::Statement& row);
Result<SearchHit> note_hit_from_row(const sql::Statement& row);

}  // namespace mor
