/*
 * Checks the token split by itself and then the whole path from a connection id to its limits. The
 * split is a table of plain numbers. The path runs against settings held by the fixture, with the
 * provider clients of the real factory, and covers both the refusals and the measured results.
 */
#include "ai/conversion/conversion_limits.h"

#include <gtest/gtest.h>

#include "ai/gateway/provider_clients.h"

namespace mor::ai {
namespace {

TEST(TokenLimits, TheReplyTakesItsShareAndTheInputTheRest) {
  struct Row {
    const char* name;
    uint32_t context;
    std::optional<uint32_t> max_output;
    uint32_t input_cap;
    uint32_t output_cap;
    TokenLimits limits;
  };
  // The first row traced: 4000 is cut to the cap of 1000, a quarter of 8000 is 2000 and cuts
  // nothing, and 8000 − 1000 leaves 7000, under the input cap of 24000.
  const Row rows[] = {
      {"max_output above the cap takes the cap", 8000, 4000, 24000, 1000, {7000, 1000}},
      {"no max_output takes the cap", 4096, std::nullopt, 24000, 1000, {3096, 1000}},
      {"max_output within the cap", 8000, 500, 24000, 1000, {7500, 500}},
      {"a quarter of the context at most", 256, 4000, 24000, 16000, {192, 64}},
      {"never below one", 3, std::nullopt, 24000, 16000, {2, 1}},
      {"no context at all", 0, std::nullopt, 24000, 16000, {0, 1}},
      {"the input cap cuts the budget", 128000, std::nullopt, 24000, 16000, {24000, 16000}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(token_limits(row.context, row.max_output, row.input_cap, row.output_cap), row.limits) << row.name;
  }
}

class ConversionLimitsTest : public ::testing::Test {
 protected:
  // Builds the guard anew on each call, so what a test has changed in settings_ or providers_
  // counts from the next call on.
  std::expected<ConnectionLimits, CommandError> limits(std::string_view id) {
    GuardedAiSettings guarded{lock_, settings_};
    return conversion_limits(guarded, providers_, std::nullopt, ConversionOptions{.context_id = "ctx-1"}, id);
  }
  Connection connection(std::string id, std::string kind, std::string model) {
    Connection c;
    c.id = std::move(id);
    c.kind = std::move(kind);
    c.name = "Workshop " + c.id;
    c.model = std::move(model);
    return c;
  }
  std::mutex lock_;
  AiDeviceSettings settings_;
  std::vector<std::shared_ptr<const Provider>> providers_ = make_provider_clients(std::nullopt);
};

TEST_F(ConversionLimitsTest, TheConnectionIsFoundAndMeasuredOrRefused) {
  settings_.output_cap = 1000;
  // c-none has no model, c-big leaves its context unset and so takes the provider's assumed one,
  // and c-set gets numbers of its own below.
  settings_.connections = {connection("c-none", "openai", ""), connection("c-big", "openai", " model-q "),
                           connection("c-set", "anthropic", "model-r")};
  settings_.connections[2].context_tokens = 8000;
  settings_.connections[2].max_output = 4000;

  EXPECT_EQ(limits("c-gone").error(),
            (CommandError{"ai_connection_unknown", "that connection is not set up on this computer"}));
  EXPECT_EQ(limits("c-none").error(),
            (CommandError{"ai_no_model", "choose a model for the connection “Workshop c-none” in Settings"}));

  const auto assumed = limits("c-big");
  ASSERT_TRUE(assumed) << assumed.error().message;
  // The spaces stay: the model is tested only for being empty and is handed on as stored.
  EXPECT_EQ(assumed->model, " model-q ");
  EXPECT_EQ(assumed->budget_tokens, 24000U);
  EXPECT_EQ(assumed->output_tokens, 1000U);
  EXPECT_EQ(assumed->destination.provider, "openai");
  EXPECT_EQ(assumed->options.context_id, "ctx-1");

  const auto set = limits("c-set");
  ASSERT_TRUE(set) << set.error().message;
  // The max_output of 4000 yields to the output_cap of 1000 set above, and 8000 − 1000 gives 7000.
  EXPECT_EQ(set->budget_tokens, 7000U);
  EXPECT_EQ(set->output_tokens, 1000U);

  // c-set passed just above, so its model and destination still hold; what fails now is the
  // provider lookup, the last of the steps.
  providers_.clear();
  EXPECT_EQ(limits("c-set").error(),
            (CommandError{"ai_provider_unsupported", "this version cannot send to the provider 'anthropic'"}));
}

}  // namespace
}  // namespace mor::ai
