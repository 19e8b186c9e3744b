/*
 * Checks the limits at which a plan is refused, flat or hierarchical, against a test vault with
 * real entries. The fixture plans for a context it creates and measures the material again on its
 * own, so the switch to maps can be tested to the exact character. That test needs a total
 * divisible by four, because a budget can only be set in whole tokens.
 */
#include "core/services/conversion/plan.h"

#include <gtest/gtest.h>

#include "core/base/text.h"
#include "core/services/conversion/conversion_test_vault.h"
#include "core/services/conversion/next_request.h"
#include "core/services/conversion/render.h"
#include "core/services/thoughts/thought_operations.h"

namespace mor {
namespace {

using testing::test_destination;

class ConversionPlanTest : public testing::ConversionTestVault {
 protected:
  void SetUp() override {
    ConversionTestVault::SetUp();
    origin_ = ai_context("Rope bridge");
  }
  void thought(const std::string& body) {
    auto made = add_entry(vault_, NewEntry{origin_, std::nullopt, EntryKind::Thought, body, std::nullopt});
    ASSERT_TRUE(made) << made.error().display();
  }
  // Builds limits with only a context chosen and no notebook, so changed_since is not looked up.
  Result<ConversionPlan> plan(uint32_t budget_tokens, std::string model = "model-a") {
    ConnectionLimits limits{.options = ConversionOptions{.context_id = origin_},
                            .model = std::move(model),
                            .budget_tokens = budget_tokens,
                            .output_tokens = 100,
                            .destination = test_destination()};
    return plan_conversion(db(), limits, test_destination());
  }
  // What the plan measures: the context unit and every line, each with one line feed.
  uint64_t measured(const ConversionPlan& p) {
    // Renders with the plan's own item cap; another cap could cut items at a different length and
    // give a different total.
    const auto& m = p.material;
    uint64_t total = count_scalars(render_context_unit(db(), m.items, m.context_unit.lines, p.item_cap).value()) + 1;
    for (const Unit& unit : m.units)
      for (const Line& line : unit.lines) total += count_scalars(render_unit(db(), m.items, line, p.item_cap).value()) + 1;
    return total;
  }
  std::string origin_;
};

TEST_F(ConversionPlanTest, TheBudgetMustLeaveRoomForMaterial) {
  thought("Which planks carry the weight?");
  // One token below the minimum must fail with the exact message, and the minimum itself must
  // pass.
  const auto refused = plan(1399);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::Invalid);
  EXPECT_EQ(refused.error().text(),
            "the model's limits leave too little room for material (at least 1400 tokens per request are needed)");

  const auto least = plan(1400);
  ASSERT_TRUE(least) << least.error().display();
  // Follows the minimum through each derived size: 1400 × 4 = 5600, less 3200 for a request, less
  // a further 600 for an item, and 5600 less 3500 for a map.
  EXPECT_EQ(least->budget_chars, 5600U);
  EXPECT_EQ(request_chars_of(least->budget_chars), 2400U);
  EXPECT_EQ(least->item_cap, 1800U);
  EXPECT_EQ(map_chars_of(least->budget_chars), 2100U);
}

TEST_F(ConversionPlanTest, AModelOfWhiteSpaceOnlyIsRefused) {
  thought("Knots to learn");
  // The no-break space at the end shows that trimming covers Unicode white space, not just ASCII.
  // The budget is ample, so only the model can cause the refusal.
  const auto refused = plan(4000, " \t\u00a0");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::Invalid);
  EXPECT_EQ(refused.error().text(), "choose a model");
}

TEST_F(ConversionPlanTest, MaterialOfExactlyTheRequestSizeIsFlat) {
  // Long enough that several maps are needed at the smallest budget.
  for (int k = 0; k < 6; ++k) thought("Plank " + std::to_string(k) + ": " + std::string(700, 'w'));
  uint64_t total = 0;
  for (size_t pad = 1;; ++pad) {
    // The probe's large budget keeps the item cap far above these thoughts, so the total holds
    // their full text.
    const auto probe = plan(20000);
    ASSERT_TRUE(probe) << probe.error().display();
    total = measured(*probe);
    if (total % 4 == 0) break;
    ASSERT_LT(pad, 16U) << "no total divisible by four";
    thought(std::string(pad, 'x'));  // lines of growing length move the total through every remainder
  }
  // Turns the plan's sums around so that the room for material equals the total. A total of 4800
  // gives 2000 tokens, or 8000 characters, and 8000 - 3200 is 4800 again.
  const auto budget = static_cast<uint32_t>((total + 3200) / 4);
  const auto exact = plan(budget);
  ASSERT_TRUE(exact) << exact.error().display();
  EXPECT_FALSE(exact->hierarchical);
  EXPECT_EQ(exact->requests, 1U);
  EXPECT_TRUE(exact->maps.empty());
  EXPECT_EQ(exact->estimated_tokens, total / 4);
  EXPECT_EQ(exact->units, exact->material.units);

  // One token less takes four characters off the room. In the same example 4796 are left for 4800,
  // which is enough to force maps.
  const auto under = plan(budget - 1);
  ASSERT_TRUE(under) << under.error().display();
  EXPECT_TRUE(under->hierarchical);
  EXPECT_EQ(under->requests, under->maps.size() + 1);
  // Every unit is in exactly one map, in order.
  std::vector<uint64_t> mapped;
  for (const auto& map : under->maps) mapped.insert(mapped.end(), map.begin(), map.end());
  // Equality with the run 0, 1, 2 and so on rules out gaps, repeats and reordering at once. It
  // holds because this material has no target unit, which would be in units but in no map.
  std::vector<uint64_t> all(under->units.size());
  for (uint64_t k = 0; k < all.size(); ++k) all[k] = k;
  EXPECT_EQ(mapped, all);
}

}  // namespace
}  // namespace mor
