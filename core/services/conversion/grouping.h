// How the units of a hierarchical conversion are cut into map requests:
// oversized units are split into pieces that carry their context along, a
// few units are marked as good places to break, and the units are grouped
// up to a limit. Sizes count characters; nothing here reads the vault.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/services/conversion/scope.h"

namespace mor {

// A unit with the character count of each of its lines (without line feeds).
struct SizedUnit {
  Unit unit;
  std::vector<uint64_t> line_sizes;
};

struct SplitUnits {
  std::vector<Unit> units;
  std::vector<uint64_t> sizes;  // each unit's lines plus one line feed each
};

// A unit larger than `limit` with more than one line is cut between lines;
// every piece after the first starts with the carried lines: its notebook
// line, a "References" heading, and a continued copy of the first top-level
// item (counted at most 240 characters). A line is never cut.
SplitUnits split_oversized_units(std::span<const SizedUnit> units, uint64_t limit);

// Whether the first two hex digits of the text's SHA-256 make a multiple of
// four: about one text in four, always the same ones.
bool one_in_four(std::string_view text);

// One per unit: a unit of a new day may start a map; so may about one in
// four others, chosen by its first own item's id. The first never does.
std::vector<bool> unit_break_flags(std::span<const Unit> units, std::span<const ScopeItem> items);

// Element positions in groups whose sizes (each counted with 2 more) stay
// within `limit`; a flagged element starts a new group once the current one
// is at least half full. An element larger than the limit is a group alone.
std::vector<std::vector<uint64_t>> group_units(std::span<const uint64_t> sizes, const std::vector<bool>& flags,
                                               uint64_t limit);

}  // namespace mor
