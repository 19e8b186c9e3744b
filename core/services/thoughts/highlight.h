// Reading the live highlights of thoughts.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/highlight.h"
#include "core/sql/connection.h"

namespace mor {

bool is_highlight_color(std::string_view color);

using HighlightsByEntry = std::map<std::string, std::vector<Highlight>>;

// The live highlights of the given thoughts in one query: each thought's
// resolved ones first, then by start, creation and id. A thought without any
// has no key; an empty list of ids asks nothing of the database.
Result<HighlightsByEntry> load_highlights(sql::Connection& conn, std::span<const std::string> entry_ids);
// The same for ids already written as one JSON array of texts, so that the
// reads of one set of thoughts share a single writing of it.
Result<HighlightsByEntry> load_listed_highlights(sql::Connection& conn, std::string_view id_list);

// The live highlights of one thought, in the same order.
Result<std::vector<Highlight>> load_entry_highlights(sql::Connection& conn, std::string_view entry_id);

}  // namespace mor
