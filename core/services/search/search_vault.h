// Global search: one full-text query per kind of thing, each ranked by
// weighted BM25 with a marked snippet, all in one read on the reader. The
// Archive's search finds what is put away instead, and no notebooks.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/services/search/search_hits.h"
#include "core/vault/vault.h"

namespace mor {

inline constexpr int64_t kDefaultSearchLimit = 8;

// One of the statements global search runs, ?1 the match text and ?2 the
// limit, with the mapper of its rows and the list they go to.
struct SearchStatement {
  std::string_view sql;
  Result<SearchHit> (*hit_from_row)(const sql::Statement&);
  std::vector<SearchHit> SearchResults::*list;
};

// The seven statements in the order they run; the Archive's search runs only
// the first five, with its filters turned around.
std::span<const SearchStatement> search_statements(bool archived);

// Each of the seven queries gets `limit` (8 when none) as its LIMIT, unchanged:
// 0 gives empty lists and a negative limit sets no bound. A query without a
// letter or digit answers six empty lists without touching the vault.
Result<SearchResults> search_vault(const Vault& vault, std::string_view query, std::optional<int64_t> limit,
                                   bool archived);

}  // namespace mor
