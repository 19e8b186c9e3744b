/*
 * Checks that ids copied into an IdArena are found again through IdPlaces at the right place, that
 * near misses are not found, that a repeated id keeps its first place, and that kept views survive
 * a move of the arena.
 */
#include "core/services/stream/id_places.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mor {
namespace {

// Ids of several lengths and shapes, most alike but for their last bytes, as
// time-ordered ids are; enough of them that the table grows several times.
std::vector<std::string> ids_like(const std::string& prefix, int count) {
  std::vector<std::string> out;
  out.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) out.push_back(prefix + std::to_string(i));
  return out;
}

TEST(IdPlaces, FindsEachIdItKeptAndNoOther) {
  struct Case {
    const char* name;
    std::vector<std::string> ids;
  };
  // The 300 short ids stay under eight bytes. The 5,000 long ones have 25 to 28 bytes and double
  // the table from 16 slots to 16,384. 70,000 bytes exceed a 65,536-byte block, so each such id
  // fills its own and "s" starts another.
  const std::vector<Case> cases = {
      {"none", {}},
      {"one empty id", {""}},
      {"short", ids_like("t", 300)},
      {"eight bytes and more", ids_like("0193a1b2-7c3d-7e4f-8a5b-", 5000)},
      {"a block's worth", {std::string(70'000, 'q'), std::string(70'000, 'r'), "s"}},
  };
  for (const Case& c : cases) {
    IdArena arena;
    IdPlaces places;
    for (size_t i = 0; i < c.ids.size(); ++i) places.add(arena.keep(c.ids[i]), i);
    EXPECT_EQ(places.size(), c.ids.size()) << c.name;
    for (size_t i = 0; i < c.ids.size(); ++i) EXPECT_EQ(places.find(c.ids[i]), i) << c.name << " " << i;
    for (const std::string& id : c.ids) {
      EXPECT_EQ(places.find(id + "x"), IdPlaces::kNone) << c.name;
      // Same length, only the last byte changed, so neither the length nor the first bytes can
      // tell them apart.
      if (!id.empty()) EXPECT_EQ(places.find(id.substr(0, id.size() - 1) + "~"), IdPlaces::kNone) << c.name;
    }
  }
}

TEST(IdPlaces, TheFirstPlaceOfAnIdIsKept) {
  IdArena arena;
  IdPlaces places;
  places.reserve(4);
  places.add(arena.keep("same"), 3);
  places.add(arena.keep("other"), 4);
  places.add(arena.keep("same"), 9);
  EXPECT_EQ(places.size(), 2u);
  EXPECT_EQ(places.find("same"), 3u);
  EXPECT_EQ(places.find("other"), 4u);
}

TEST(IdArena, KeptBytesOutliveMovingTheArena) {
  IdArena arena;
  std::vector<std::string_view> kept;
  kept.reserve(20'000);
  // About 189,000 bytes, so three blocks. The source strings are gone after the loop, and the
  // comparisons below read the arena's copies.
  for (const std::string& id : ids_like("kept-", 20'000)) kept.push_back(arena.keep(id));
  IdArena moved = std::move(arena);
  for (int i = 0; i < 20'000; ++i) ASSERT_EQ(kept[i], "kept-" + std::to_string(i));
}

}  // namespace
}  // namespace mor
