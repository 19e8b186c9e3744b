/*
 * Drives merge_condensed_parts with hand-made scopes, records and reply texts, without a database
 * or a model. The fixture adds records step by step and asks for the next request after each step,
 * as a running conversion would. Sizes are chosen around a capacity of 1000 and a group limit of
 * 900, so each expected result follows from a short sum. The depth test builds its own records,
 * because it needs hundreds of maps.
 */
#include "core/services/conversion/next_request.h"

#include <gtest/gtest.h>

#include "core/services/conversion/grouping.h"

namespace mor {
namespace {

// A budget of 4200 characters leaves 1000 for material; the write sends 100 more of its own.
constexpr uint64_t kFixed = 100;

// Gives each of the first units a map of its own, then appends a target unit that is in no map.
// The target's position therefore equals the number of maps: with two maps, the write must list
// unit 2.
Scope hierarchical_scope(size_t maps) {
  Scope scope;
  scope.budget_chars = 4200;
  scope.hierarchical = true;
  for (size_t k = 0; k < maps; ++k) {
    scope.units.push_back(Unit{});
    scope.maps.push_back({k});
  }
  scope.units.push_back(Unit{.lines = {}, .day = std::nullopt, .target = true});
  return scope;
}

SynthesisChunk chunk(std::string id, ChunkStage stage, int64_t level, int64_t ordinal,
                     ChunkStatus status = ChunkStatus::Complete) {
  SynthesisChunk c;
  c.id = std::move(id);
  c.stage = stage;
  c.level = level;
  c.ordinal = ordinal;
  c.status = status;
  c.input_hash = "a";  // not a break: one_in_four("a") is false
  return c;
}

// Keeps records and reply texts side by side, since the planner takes the order of attempts from
// one and sizes from the other.
class NextRequest : public ::testing::Test {
 protected:
  // The expected groups assume that the hash "a" causes no break. If one_in_four changes, this
  // stops the tests here instead of leaving confusing group mismatches.
  void SetUp() override { ASSERT_FALSE(one_in_four("a")); }
  void add_map(const std::string& id, int64_t ordinal, size_t chars,
               ChunkStatus status = ChunkStatus::Complete) {
    chunks_.push_back(chunk(id, ChunkStage::Map, 0, ordinal, status));
    // A failed attempt gets a record but no text, in line with part_texts holding completed
    // replies only.
    if (status == ChunkStatus::Complete) texts_[id] = std::string(chars, 'x');
  }
  std::expected<PlannedRequest, std::string> next(const Scope& scope) {
    return merge_condensed_parts(scope, chunks_, texts_, kFixed);
  }
  std::vector<SynthesisChunk> chunks_;
  std::map<std::string, std::string> texts_;
};

TEST_F(NextRequest, AFlatScopeWritesEveryUnitAtOnce) {
  Scope scope;
  scope.budget_chars = 4200;
  scope.units = {Unit{}, Unit{}, Unit{}};
  EXPECT_EQ(next(scope), (PlannedRequest{.units = {0, 1, 2}, .chunks = {}, .level = 0, .ordinal = 0,
                                         .stage = ChunkStage::Write}));
}

TEST_F(NextRequest, MapsComeFirstInOrderThenTheWriteWhenThePartsFit) {
  const Scope scope = hierarchical_scope(2);
  EXPECT_EQ(next(scope), (PlannedRequest{.units = {0}, .level = 0, .ordinal = 0, .stage = ChunkStage::Map}));
  add_map("m0", 0, 100);
  EXPECT_EQ(next(scope), (PlannedRequest{.units = {1}, .level = 0, .ordinal = 1, .stage = ChunkStage::Map}));
  add_map("m1", 1, 100);
  // Two parts of 140 characters and the fixed 100 make 380, well under 1000, so no merge comes
  // between. The write has level 1 because it follows level 0, the maps.
  EXPECT_EQ(next(scope), (PlannedRequest{.units = {2}, .chunks = {"m0", "m1"}, .level = 1, .ordinal = 0,
                                         .stage = ChunkStage::Write}));
}

TEST_F(NextRequest, AnEarlierCompleteAttemptCountsWhenALaterOneFailed) {
  const Scope scope = hierarchical_scope(1);
  add_map("m0-first", 0, 100);
  // The failed record comes last on purpose: taking simply the newest record at ordinal 0 would
  // ask for the map again.
  add_map("m0-second", 0, 0, ChunkStatus::Failed);
  EXPECT_EQ(next(scope), (PlannedRequest{.units = {1}, .chunks = {"m0-first"}, .level = 1, .ordinal = 0,
                                         .stage = ChunkStage::Write}));
}

TEST_F(NextRequest, PartsThatDoNotFitAreMergedLevelByLevel) {
  const Scope scope = hierarchical_scope(3);
  // 340 characters each with their heading: three do not fit, two do.
  for (int k = 0; k < 3; ++k) add_map("m" + std::to_string(k), k, 300);
  // Three parts and the fixed text make 1120, over 1000. A group takes two parts (680 of 900) but
  // not three (1020), which leaves m2 in a group alone.
  EXPECT_EQ(next(scope), (PlannedRequest{.chunks = {"m0", "m1"}, .level = 1, .ordinal = 0,
                                         .stage = ChunkStage::Reduce}));
  chunks_.push_back(chunk("r0", ChunkStage::Reduce, 1, 0));
  texts_["r0"] = std::string(300, 'y');
  // A group of one part still gets its own merge request; it is not carried up unchanged.
  EXPECT_EQ(next(scope), (PlannedRequest{.chunks = {"m2"}, .level = 1, .ordinal = 1, .stage = ChunkStage::Reduce}));
  chunks_.push_back(chunk("r1", ChunkStage::Reduce, 1, 1));
  texts_["r1"] = std::string(300, 'y');
  // The two merged parts take 680, and 780 with the fixed text, so the write follows at level 2.
  EXPECT_EQ(next(scope), (PlannedRequest{.units = {3}, .chunks = {"r0", "r1"}, .level = 2, .ordinal = 0,
                                         .stage = ChunkStage::Write}));
}

TEST_F(NextRequest, APartWithoutATextCountsNothing) {
  const Scope scope = hierarchical_scope(3);
  for (int k = 0; k < 3; ++k) add_map("m" + std::to_string(k), k, 300);
  texts_.erase("m2");
  // All three maps stay completed, but m2 now counts 0, without even the heading's 40. The sum is
  // 680 + 100 = 780 and the write fits.
  EXPECT_EQ(next(scope).value().stage, ChunkStage::Write);
}

TEST_F(NextRequest, APassThatMergesNothingCannotCondense) {
  const Scope scope = hierarchical_scope(2);
  add_map("m0", 0, 600);
  add_map("m1", 1, 600);
  // Each part counts 640, so two exceed both the capacity and the group limit. Two parts stay two
  // groups, and the planner gives up before asking for a merge.
  EXPECT_EQ(next(scope), std::unexpected(std::string(kCannotCondense)));
}

// Parts of 440 characters merge in pairs and two fit the write: 2^(n+1) maps take n merge levels.
std::expected<PlannedRequest, std::string> with_maps(size_t exponent) {
  const size_t maps = size_t{1} << exponent;
  // One more level is recorded than the plan needs, so a refusal comes from the depth limit and
  // not from a missing reply, which would return a merge request.
  const size_t levels = exponent;
  const Scope scope = hierarchical_scope(maps);
  std::vector<SynthesisChunk> chunks;
  std::map<std::string, std::string> texts;
  for (size_t k = 0; k < maps; ++k) {
    chunks.push_back(chunk("m" + std::to_string(k), ChunkStage::Map, 0, static_cast<int64_t>(k)));
    texts[chunks.back().id] = std::string(400, 'x');
  }
  for (size_t level = 1; level <= levels; ++level) {
    for (size_t g = 0; g < (maps >> level); ++g) {
      const std::string id = "r" + std::to_string(level) + "-" + std::to_string(g);
      chunks.push_back(chunk(id, ChunkStage::Reduce, static_cast<int64_t>(level), static_cast<int64_t>(g)));
      texts[id] = std::string(400, 'y');
    }
  }
  return merge_condensed_parts(scope, chunks, texts, kFixed);
}

TEST(NextRequestDepth, MergingGoesEightLevelsDeepAndNoFurther) {
  // 512 maps halve eight times to two parts, and 880 + 100 fits in 1000. With 1024 maps, four
  // parts remain after level 8 and their 1760 characters do not fit.
  const auto eight = with_maps(9);
  ASSERT_TRUE(eight.has_value()) << eight.error();
  EXPECT_EQ(eight->stage, ChunkStage::Write);
  EXPECT_EQ(eight->level, 9U);
  EXPECT_EQ(with_maps(10), std::unexpected(std::string(kCannotCondense)));
}

}  // namespace
}  // namespace mor
