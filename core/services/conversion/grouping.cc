/*
 * Divides units into groups of limited size. split_oversized_units cuts up units that are too long
 * and returns pieces and sizes side by side, unit_break_flags marks where a new group may well
 * begin, and group_units combines sizes and flags by index into lists of unit indexes. The flags
 * must therefore be made for the same units as the sizes. Equal input gives equal groups.
 */
#include "core/services/conversion/grouping.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/base/hash.h"

namespace mor {
namespace {

constexpr uint64_t kCarriedItemChars = 240;
constexpr std::string_view kReferencesHeading = "References";

struct Carry {
  std::vector<Line> lines;
  uint64_t size = 0;
};

// Collects what each later piece repeats: References headings, notebook lines and the first
// top-level item that is not an answer, where the search ends. That item is marked `cont`, so
// unit_break_flags skips it.
Carry carry_of(const SizedUnit& sized) {
  Carry carry;
  const auto& lines = sized.unit.lines;
  for (size_t i = 0; i < lines.size(); ++i) {
    const uint64_t width = i < sized.line_sizes.size() ? sized.line_sizes[i] : 0;
    if (const auto* heading = std::get_if<HeadingLine>(&lines[i])) {
      if (heading->text == kReferencesHeading) {
        carry.lines.push_back(lines[i]);
        carry.size += width + 1;
      }
    } else if (std::holds_alternative<NotebookLine>(lines[i])) {
      carry.lines.push_back(lines[i]);
      carry.size += width + 1;
    } else if (const auto& item = std::get<ItemLine>(lines[i]); item.depth == 0 && !item.answer) {
      carry.lines.emplace_back(ItemLine{.item = item.item, .depth = 0, .answer = false, .cont = true});
      // Counts at most 240 for the repeated item: a width of 1000 adds 241.
      carry.size += std::min(width, kCarriedItemChars) + 1;
      break;
    }
  }
  return carry;
}

uint64_t unit_size(const SizedUnit& sized) {
  uint64_t sum = 0;
  for (uint64_t width : sized.line_sizes) sum += width + 1;
  return sum;
}

}  // namespace

SplitUnits split_oversized_units(std::span<const SizedUnit> units, uint64_t limit) {
  SplitUnits out;
  for (const SizedUnit& sized : units) {
    const uint64_t sum = unit_size(sized);
    // A single line cannot be divided, so it passes whole even above the limit.
    if (sum <= limit || sized.unit.lines.size() <= 1) {
      out.units.push_back(sized.unit);
      out.sizes.push_back(sum);
      continue;
    }
    const Carry carry = carry_of(sized);
    Unit piece{.lines = {}, .day = sized.unit.day, .target = sized.unit.target};
    uint64_t size = 0;
    bool has_own_line = false;
    for (size_t i = 0; i < sized.unit.lines.size(); ++i) {
      const uint64_t width = i < sized.line_sizes.size() ? sized.line_sizes[i] : 0;
      // Each piece takes at least one line of its own before it may be closed, even if the carry
      // alone fills the limit. At limit 100, widths 60 and 50 make 61 + 51 = 112 and are cut
      // apart.
      if (has_own_line && size + width + 1 > limit) {
        out.units.push_back(std::move(piece));
        out.sizes.push_back(size);
        piece = Unit{.lines = carry.lines, .day = sized.unit.day, .target = sized.unit.target};
        size = carry.size;
      }
      piece.lines.push_back(sized.unit.lines[i]);
      size += width + 1;
      has_own_line = true;
    }
    out.units.push_back(std::move(piece));
    out.sizes.push_back(size);
  }
  return out;
}

// Depends on the text alone: a hash starting with "1c" gives 28, divisible by 4, so true.
bool one_in_four(std::string_view text) {
  const std::string hex = sha256_hex(text);
  const unsigned long first = std::strtoul(hex.substr(0, 2).c_str(), nullptr, 16);
  return first % 4 == 0;
}

std::vector<bool> unit_break_flags(std::span<const Unit> units, std::span<const ScopeItem> items) {
  std::vector<bool> flags;
  flags.reserve(units.size());
  for (size_t k = 0; k < units.size(); ++k) {
    if (k == 0) {
      flags.push_back(false);
      continue;
    }
    const Unit& unit = units[k];
    // A unit without a day is never flagged here; its first own item decides.
    if (unit.day && unit.day != units[k - 1].day) {
      flags.push_back(true);
      continue;
    }
    bool flag = false;
    for (const Line& line : unit.lines) {
      const auto* item = std::get_if<ItemLine>(&line);
      if (item != nullptr && !item->cont && item->item < items.size()) {
        flag = one_in_four(items[item->item].id);
        break;
      }
    }
    flags.push_back(flag);
  }
  return flags;
}

std::vector<std::vector<uint64_t>> group_units(std::span<const uint64_t> sizes, const std::vector<bool>& flags,
                                               uint64_t limit) {
  std::vector<std::vector<uint64_t>> groups;
  std::vector<uint64_t> group;
  uint64_t running = 0;
  for (size_t j = 0; j < sizes.size(); ++j) {
    const bool flag = j < flags.size() && flags[j];
    // A unit above the limit gets a group to itself, since the next one overflows too. Otherwise a
    // flag closes only a group at least half full: at limit 100, one unit of 50 makes 52, which is
    // enough.
    const bool overflows = running + sizes[j] > limit;
    const bool half_full = running * 10 >= limit * 5;
    if (!group.empty() && (overflows || (flag && half_full))) {
      groups.push_back(std::move(group));
      group.clear();
      running = 0;
    }
    group.push_back(j);
    running += sizes[j] + 2;
  }
  if (!group.empty()) groups.push_back(std::move(group));
  return groups;
}

}  // namespace mor
