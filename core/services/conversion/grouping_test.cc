/*
 * Checks how units are cut, flagged and grouped, using tables of small hand-made cases. A
 * splitting row gives lines, their widths and a limit, then the exact pieces and sizes that must
 * come back; a grouping row does the same with sizes, flags and position lists. The flag and hash
 * tests rest on SHA-256 digests of fixed texts, so their answers are the same on each run.
 */
#include "core/services/conversion/grouping.h"

#include <gtest/gtest.h>

#include "core/base/hash.h"

namespace mor {
namespace {

Line item(uint64_t position, uint8_t depth = 0, bool answer = false, bool cont = false) {
  return ItemLine{.item = position, .depth = depth, .answer = answer, .cont = cont};
}
Line heading(const char* text) { return HeadingLine{text}; }

TEST(SplitOversizedUnits, PiecesCarryTheirContextAndNeverCutALine) {
  struct Row {
    const char* name;
    std::vector<Line> lines;
    std::vector<uint64_t> widths;
    uint64_t limit;
    std::vector<std::vector<Line>> pieces;
    // One total per piece, with a line feed counted for each line: the notebook row's first piece
    // is 21 + 101 + 101 = 223, and one more line of 101 would make 324, above its limit of 250.
    std::vector<uint64_t> sizes;
  };
  const Line nb = NotebookLine{.id = "nb-1", .title = true, .target = false};
  const Row rows[] = {
      {"one line longer than the limit stays whole", {item(0)}, {500}, 100, {{item(0)}}, {501}},
      {"exactly the limit stays whole", {item(0), item(1, 1)}, {49, 49}, 100, {{item(0), item(1, 1)}}, {100}},
      {"a notebook piece carries its notebook line and a copy of its first note",
       {nb, item(0), item(1), item(2)},
       {20, 100, 100, 100},
       250,
       {{nb, item(0), item(1)}, {nb, item(0, 0, false, true), item(2)}},
       {223, 223}},
      {"a day heading is never repeated",
       {heading("2025-03-04"), item(0), item(1, 1, true), item(2, 1)},
       {10, 80, 80, 80},
       200,
       {{heading("2025-03-04"), item(0), item(1, 1, true)}, {item(0, 0, false, true), item(2, 1)}},
       {173, 162}},
      {"the References heading is carried, the first item counted at most 240",
       {heading("References"), item(0), item(1), item(2)},
       {10, 300, 50, 50},
       400,
       {{heading("References"), item(0), item(1)}, {heading("References"), item(0, 0, false, true), item(2)}},
       {363, 303}},
      {"an answer is not the item carried",
       {item(0, 0, true), item(1), item(2)},
       {50, 50, 50},
       110,
       {{item(0, 0, true), item(1)}, {item(1, 0, false, true), item(2)}},
       {102, 102}},
      {"a line longer than the limit goes whole after the carry",
       {item(0), item(1, 1)},
       {50, 500},
       200,
       {{item(0)}, {item(0, 0, false, true), item(1, 1)}},
       {51, 552}},
  };
  for (const Row& row : rows) {
    SizedUnit sized{.unit = Unit{.lines = row.lines, .day = "2025-03-04", .target = true}, .line_sizes = row.widths};
    const SplitUnits split = split_oversized_units(std::span(&sized, 1), row.limit);
    ASSERT_EQ(split.units.size(), row.pieces.size()) << row.name;
    for (size_t p = 0; p < row.pieces.size(); ++p) {
      EXPECT_EQ(split.units[p].lines, row.pieces[p]) << row.name << " piece " << p;
      EXPECT_EQ(split.units[p].day, std::optional<std::string>("2025-03-04")) << row.name;
      EXPECT_TRUE(split.units[p].target) << row.name;
    }
    EXPECT_EQ(split.sizes, row.sizes) << row.name;
  }
}

TEST(OneInFour, ReadsTheFirstByteOfTheDigest) {
  for (const char* text : {"a", "b", "c", "d", "hash-1", "hash-2", "t-1", ""}) {
    // The first byte decides: for "a" it is ca, or 202, which leaves 2 when divided by 4; for "d"
    // it is 18, or 24, a multiple of 4.
    const unsigned first = std::stoul(sha256_hex(text).substr(0, 2), nullptr, 16);
    EXPECT_EQ(one_in_four(text), first % 4 == 0) << text;
  }
  // Both answers occur among these.
  EXPECT_TRUE(one_in_four("d"));
  EXPECT_FALSE(one_in_four("a"));
}

TEST(UnitBreakFlags, ANewDayOrAChosenFirstItemMayStartAMap) {
  const std::vector<ScopeItem> items = {ScopeItem{.tag = "t1", .id = "a"}, ScopeItem{.tag = "t2", .id = "d"}};
  // Item 1 has the chosen id "d" and item 0 the unchosen "a". The first unit holds item 1 and must
  // still get false; the fifth would get true if its continued line were read instead of item 0.
  const std::vector<Unit> units = {
      Unit{.lines = {item(1)}, .day = "2025-03-04"},                             // first: never
      Unit{.lines = {item(0)}, .day = "2025-03-04"},                             // same day, "a"
      Unit{.lines = {item(1)}, .day = "2025-03-04"},                             // same day, "d"
      Unit{.lines = {item(0)}, .day = "2025-03-05"},                             // new day
      Unit{.lines = {item(1, 0, false, true), item(0)}, .day = "2025-03-05"},    // continued line skipped
      Unit{.lines = {heading("References"), item(1)}, .day = std::nullopt},      // no day: by its item
      Unit{.lines = {item(7)}, .day = std::nullopt},                             // item beyond the list
      Unit{.lines = {item(0)}, .day = "2025-03-06"},                             // after no day
  };
  EXPECT_EQ(unit_break_flags(units, items),
            (std::vector<bool>{false, false, true, true, false, true, false, true}));
}

TEST(GroupUnits, GroupsFillToTheLimitAndBreakAtFlagsOnlyWhenHalfFull) {
  struct Row {
    const char* name;
    std::vector<uint64_t> sizes;
    std::vector<bool> flags;
    uint64_t limit;
    std::vector<std::vector<uint64_t>> groups;
  };
  // The rows expect 2 to be added for each element already in the group, and the newcomer to be
  // tested by its bare size: 40 + 2 + 58 = 100 fits, 50 + 2 + 50 = 102 does not. Half full uses
  // the same total, so 48 + 2 breaks at a flag and 47 + 2 does not. An empty flag list must work
  // as no flags.
  const Row rows[] = {
      {"all fit", {10, 10, 10}, {}, 100, {{0, 1, 2}}},
      {"each counts two more", {50, 50}, {}, 100, {{0}, {1}}},
      {"just within", {40, 58}, {}, 100, {{0, 1}}},
      {"half full breaks at a flag", {48, 10}, {false, true}, 100, {{0}, {1}}},
      {"under half full does not", {47, 10}, {false, true}, 100, {{0, 1}}},
      {"a flag on an empty group starts nothing", {10}, {true}, 100, {{0}}},
      {"larger than the limit stands alone", {150, 10, 10}, {}, 100, {{0}, {1, 2}}},
      {"nothing", {}, {}, 100, {}},
  };
  for (const Row& row : rows) EXPECT_EQ(group_units(row.sizes, row.flags, row.limit), row.groups) << row.name;
}

}  // namespace
}  // namespace mor
