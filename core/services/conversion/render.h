// The text of material: every line of a unit rendered from the vault as it
// is now. The budget counts exactly this text, requests carry it, and the
// validation of a draft renders each cited source with render_source_item.
// A source that is gone or moved fails as Conflict "source_changed".
// Caps and lengths count characters (Unicode scalar values), never bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/services/conversion/scope.h"
#include "core/sql/connection.h"

namespace mor {

inline constexpr uint64_t kNoCap = UINT64_MAX;

// Each line through render_unit, joined by line feeds (none after the last).
Result<std::string> render_context_unit(sql::Connection& conn, std::span<const ScopeItem> items,
                                        std::span<const Line> lines, uint64_t item_cap);
// Invalid "a conversion names an item it does not have" for an item line beyond `items`.
Result<std::string> render_unit(sql::Connection& conn, std::span<const ScopeItem> items, const Line& line,
                                uint64_t item_cap);
// The item as an item line at depth 0, neither an answer nor continued.
Result<std::string> render_source_item(sql::Connection& conn, const ScopeItem& item, uint64_t cap);

Result<std::string> render_thought_item(sql::Connection& conn, const ScopeItem& item, uint8_t depth, bool answer,
                                        bool cont, uint64_t item_cap);
Result<std::string> render_note_item(sql::Connection& conn, const ScopeItem& item, uint8_t depth, uint64_t item_cap);
Result<std::string> render_reference_item(sql::Connection& conn, const ScopeItem& item, uint64_t item_cap);
Result<std::string> render_context_fields(sql::Connection& conn, const ScopeItem& item, uint64_t item_cap);

// The text's first `cap` characters followed by "… [cut short]" when it is longer.
std::string cut_to_cap(std::string_view text, uint64_t cap);
// Every line but the first on a new line after `prefix`; a CR before a line
// feed is dropped, and a final line feed adds no empty line.
std::string indent_following_lines(std::string_view text, std::string_view prefix);

}  // namespace mor
