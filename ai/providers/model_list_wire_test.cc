// The three clients' model lists against the fake provider: the requests
// they send, how pages are followed, the sizes and names they read, the
// order they give, and the replies they refuse.
#include <gtest/gtest.h>

#include <asio/thread_pool.hpp>

#include "ai/gateway/connection_models.h"
#include "ai/providers/anthropic_provider.h"
#include "ai/providers/compatible_provider.h"
#include "ai/providers/model_lists.h"
#include "ai/providers/openai_provider.h"
#include "ai/testing/fake_provider.h"
#include "ai/testing/memory_key_store.h"
#include "ai/testing/run_async.h"
#include "ai/testing/wire_fixture.h"

namespace mor::ai {
namespace {

using namespace testing;

// Builds an expected entry; a size left out stays unset, which the comparison tells apart from 0.
ModelInfo model(std::string id, std::string name, std::optional<uint32_t> context = {},
                std::optional<uint32_t> output = {}) {
  return {std::move(id), std::move(name), context, output};
}

// One page of an Anthropic list: models "m<first>" .. "m<first+count-1>".
Json anthropic_page(int first, int count, bool has_more, bool with_last_id = true) {
  Json data = Json::array();
  for (int i = first; i < first + count; ++i)
    data.push_back({{"id", "m" + std::to_string(i)}, {"display_name", "Model " + std::to_string(i)}});
  Json page = {{"data", data}, {"has_more", has_more}};
  // The last id is that of the page's final model: first 100 and count 100 give "m199". Without it
  // a page can claim more while naming nothing to continue from.
  if (with_last_id) page["last_id"] = "m" + std::to_string(first + count - 1);
  return page;
}

// Runs a client's listing against a fake server that belongs to the test. A test scripts replies
// by path, lists through a provider, and then looks at the models and at the requests the fake
// recorded.
class ModelLists : public ::testing::Test {
 protected:
  // Joins while the fake and the key still exist. Members are destroyed after this body in reverse
  // order, so without the join the pool would outlive both.
  ~ModelLists() override { pool.join(); }

  ModelsOutcome list(const Provider& provider, const Destination& to, const ApiKey* key, WaitLimits limits = {}) {
    return run_async(pool.get_executor(), provider.list_models(to, key, std::move(limits)));
  }
  // Notes a failure without ending the test and hands back an empty list, so the caller's
  // comparisons still run. An outcome of WaitEnded gives the empty list with no message of its
  // own.
  std::vector<ModelInfo> models_of(ModelsOutcome outcome) {
    if (auto* failed = std::get_if<AiError>(&outcome)) ADD_FAILURE() << failed->message;
    auto* models = std::get_if<std::vector<ModelInfo>>(&outcome);
    return models ? *models : std::vector<ModelInfo>{};
  }
  // The path includes the query, which lets each page of a list have its own reply.
  void script_json(const std::string& path, const Json& body) {
    fake.script(path, Json::array({json_reply(200, body.dump())}));
  }
  // The address equals the base address given to the provider; check_destination refuses any
  // other.
  Destination anthropic_to() { return destination_to(fake.base(), Reach::ThisComputer, "anthropic"); }

  asio::thread_pool pool{2};
  FakeProvider fake;
  const ApiKey key = test_key("Zq9-list.key_1");
};

TEST_F(ModelLists, AnthropicFollowsThreePagesInTheProvidersOrder) {
  AnthropicProvider provider(fake.base());
  // The pages begin at m100, m0 and m300, so sorting would change the result. Each after_id is the
  // last id of the page before: 100 + 100 - 1 gives m199, then 0 + 100 - 1 gives m99.
  script_json("/v1/models?limit=100", anthropic_page(100, 100, true));
  script_json("/v1/models?limit=100&after_id=m199", anthropic_page(0, 100, true));
  script_json("/v1/models?limit=100&after_id=m99", anthropic_page(300, 50, false));
  std::vector<ModelInfo> models = models_of(list(provider, anthropic_to(), &key));
  ASSERT_EQ(models.size(), 250u);
  EXPECT_EQ(models.front(), model("m100", "Model 100"));
  EXPECT_EQ(models[100], model("m0", "Model 0"));  // not sorted: the provider's order
  EXPECT_EQ(models.back(), model("m349", "Model 349"));
  Json requests = fake.requests();
  // No fourth request follows, because the last page says there is no more.
  ASSERT_EQ(requests.size(), 3u);
  for (const Json& request : requests) {
    EXPECT_EQ(request.at("method"), "GET");
    EXPECT_EQ(recorded_header(request, "x-api-key"), "Zq9-list.key_1");
    EXPECT_EQ(recorded_header(request, "anthropic-version"), "2026-10-21");
  }
}

TEST_F(ModelLists, AnthropicEndsAPageWithoutALastIdAndStopsAtTwentyPages) {
  AnthropicProvider provider(fake.base());
  // This page says there is more but carries no last_id, so the listing ends after one request
  // with its two models.
  script_json("/v1/models?limit=100", anthropic_page(0, 2, true, false));
  EXPECT_EQ(models_of(list(provider, anthropic_to(), &key)).size(), 2u);
  EXPECT_EQ(fake.requests().size(), 1u);

  FakeProvider endless;
  AnthropicProvider looping(endless.base());
  // Every page says there is more, pointing at itself.
  endless.script("/v1/models?limit=100", Json::array({json_reply(200, anthropic_page(0, 100, true).dump())}));
  // Each page ends at m99, so the second request and those after it share one address. The first
  // address is asked once; only this reply has to repeat.
  Json again = json_reply(200, anthropic_page(0, 100, true).dump());
  again["repeat"] = true;
  endless.script("/v1/models?limit=100&after_id=m99", Json::array({again}));
  auto models = models_of(list(looping, destination_to(endless.base(), Reach::ThisComputer, "anthropic"), &key));
  // Twenty pages of 100 models, repeated ids included: the client does not remove duplicates.
  EXPECT_EQ(models.size(), 2000u);
  EXPECT_EQ(endless.requests().size(), 20u);
}

TEST_F(ModelLists, AnthropicSizesCountOnlyFromOneTo4294967295) {
  AnthropicProvider provider(fake.base());
  // A size outside the range, such as 0, -5 or 4294967296 (one more than a uint32_t holds), is
  // left unset, and so is a fraction or a text; the model itself stays. A display name that is not
  // a text gives way to the id. The last two elements have no text id and are skipped, so four
  // models remain.
  Json data = Json::array({
      {{"id", "a"}, {"max_input_tokens", 200000}, {"max_tokens", 0}},
      {{"id", "b"}, {"display_name", 7}, {"max_input_tokens", 4294967295ULL}, {"max_tokens", 4294967296ULL}},
      {{"id", "c"}, {"max_input_tokens", -5}, {"max_tokens", 12.5}},
      {{"id", "d"}, {"max_input_tokens", "4096"}, {"max_tokens", 1}},
      {{"id", 12}, {"display_name", "no text id"}},
      "not an object",
  });
  script_json("/v1/models?limit=100", {{"data", data}, {"has_more", false}});
  EXPECT_EQ(models_of(list(provider, anthropic_to(), &key)),
            (std::vector<ModelInfo>{model("a", "a", 200000), model("b", "b", 4294967295U), model("c", "c"),
                                    model("d", "d", std::nullopt, 1)}));
}

TEST_F(ModelLists, OpenAiSortsByTheIdsBytes) {
  OpenAiProvider provider(fake.base());
  Json data = Json::array({{{"id", "gpt-b"}}, {{"id", "Gpt-z"}}, {{"id", "gpt"}}, {{"id", "gpt-a"}}, {{"id", "\u00e9-x"}}});
  script_json("/v1/models", {{"data", data}});
  auto models = models_of(list(provider, destination_to(fake.base(), Reach::ThisComputer, "openai"), &key));
  std::vector<std::string> ids;
  for (const ModelInfo& m : models) ids.push_back(m.id);
  // "G" (0x47) comes before "g" (0x67), "gpt" comes before the longer ids it begins, and the
  // accented letter starts with byte 0xC3 in UTF-8, after all of ASCII.
  EXPECT_EQ(ids, (std::vector<std::string>{"Gpt-z", "gpt", "gpt-a", "gpt-b", "\u00e9-x"}));
  EXPECT_EQ(recorded_header(fake.requests()[0], "Authorization"), "Bearer Zq9-list.key_1");
}

TEST_F(ModelLists, LmStudioJoinsItsOwnList) {
  CompatibleProvider provider("lm_studio", "LM Studio", true);
  // "solo" has no entry in the second list, and the other four each meet a different outcome of
  // the join.
  Json data = Json::array({{{"id", "qwen-9b"}}, {{"id", "embed-small"}}, {{"id", "llama-3b"}}, {{"id", "phi-x"}},
                           {{"id", "solo"}}});
  script_json("/v1/models", {{"data", data}});
  // No key here equals "qwen-9b"; that model is found through the id of a loaded instance. Of the
  // two loaded contexts, 8192 and 4096, the smaller is reported.
  Json own = {{"models", Json::array({
                             {{"key", "embed-small"}, {"type", "embedding"}},
                             {{"key", "qwen"},
                              {"display_name", "Qwen 9B"},
                              {"loaded_instances",
                               Json::array({{{"id", "qwen-9b"}, {"config", {{"context_length", 8192}}}},
                                            {{"id", "qwen-9b:2"}, {"config", {{"context_length", 4096}}}}})}},
                             {{"key", "llama-3b"}, {"display_name", "Llama 3B"}, {"max_context_length", 32768}},
                             {{"key", "phi-x"}},
                         })}};
  script_json("/api/v1/models", own);
  // The address ends in "/v1", but the second list is asked for at "/api/v1/models" below the
  // endpoint, not below the address.
  auto models = models_of(list(provider, destination_to(fake.base() + "/v1", Reach::ThisComputer, "lm_studio"), nullptr));
  // The embedding model is gone and the rest are sorted by id. "phi-x" has neither a display name
  // nor a longest context, so its name is just the id.
  EXPECT_EQ(models, (std::vector<ModelInfo>{model("llama-3b", "Llama 3B, not loaded (up to 32768 tokens)"),
                                            model("phi-x", "phi-x"), model("qwen-9b", "Qwen 9B, loaded", 4096),
                                            model("solo", "solo")}));
  Json requests = fake.requests();
  // The plain list is asked for first, then LM Studio's own. With no key given, the first request
  // carries no Authorization header.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(has_recorded_header(requests[0], "Authorization"));
}

TEST_F(ModelLists, LmStudiosOwnListFailingLeavesThePlainList) {
  CompatibleProvider provider("lm_studio", "LM Studio", true);
  // The own list fails in three ways: an error status, a "models" member that is an object, and
  // broken JSON. The second arrives as readable JSON and is turned away only by the join, which
  // wants a filled array.
  for (const Json& own : {json_reply(500, "{}"), json_reply(200, R"({"models": {"key": "b"}})"), json_reply(200, "[")}) {
    FakeProvider server;
    server.script("/v1/models", Json::array({json_reply(200, R"({"data":[{"id":"b"},{"id":"a"}]})")}));
    server.script("/api/v1/models", Json::array({own}));
    auto models = models_of(list(provider, destination_to(server.base() + "/v1", Reach::ThisComputer, "lm_studio"), nullptr));
    // The server sent b before a; sorting takes place even when nothing was joined.
    EXPECT_EQ(models, (std::vector<ModelInfo>{model("a", "a"), model("b", "b")})) << own.dump();
  }
}

TEST_F(ModelLists, RepliesThatAreNoListAreRefused) {
  CompatibleProvider provider("openai_compatible", "The server", false);
  // The id alone is as long as the limit, so the JSON around it carries the body past it. The body
  // is well formed and is refused for its length.
  const std::string too_long = R"({"data":[{"id":")" + std::string(kCompatibleListLimit, 'x') + R"("}]})";
  // The other bodies are a "data" that is not an array, a text that is not JSON, and a list with
  // no object around it. All four must give the same error.
  for (const std::string& body : {std::string(R"({"data":{"id":"a"}})"), std::string("not json"),
                                  std::string(R"([{"id":"a"}])"), too_long}) {
    FakeProvider server;
    server.script("/v1/models", Json::array({json_reply(200, body)}));
    ModelsOutcome outcome = list(provider, destination_to(server.base() + "/v1", Reach::ThisComputer), nullptr);
    auto* failed = std::get_if<AiError>(&outcome);
    ASSERT_TRUE(failed) << body.substr(0, 40);
    EXPECT_EQ(failed->kind, AiErrorKind::ProviderError);
    EXPECT_EQ(failed->message, "the list of models could not be read");
  }
}

TEST_F(ModelLists, ProvidersThatNeedAKeyRefuseToListWithoutOne) {
  AnthropicProvider anthropic(fake.base());
  OpenAiProvider openai(fake.base());
  // The casts give both pointers one type; a braced list of mixed pointer types could not be
  // looped over.
  for (const Provider* provider : {static_cast<const Provider*>(&anthropic), static_cast<const Provider*>(&openai)}) {
    ModelsOutcome outcome = list(*provider, destination_to(fake.base(), Reach::ThisComputer,
                                                           std::string(provider->provider_id())), nullptr);
    EXPECT_EQ(std::get<AiError>(outcome), new_ai_error(AiErrorKind::Auth, "there is no key to send"));
  }
  // The refusal comes before any request is sent.
  EXPECT_TRUE(fake.requests().empty());
}

// A gateway over the fake, for the list command's own steps.
struct ListGateway {
  // The Anthropic and OpenAI clients get the fake's address here. The two compatible clients take
  // none, since they post to the destination's own address.
  explicit ListGateway(const std::string& base) {
    gateway.providers = {std::make_shared<AnthropicProvider>(base), std::make_shared<OpenAiProvider>(base),
                         std::make_shared<CompatibleProvider>("lm_studio", "LM Studio", true),
                         std::make_shared<CompatibleProvider>("openai_compatible", "The server", false)};
    gateway.key_store = store;
    gateway.address_override = base;
  }
  // Replaces the saved connections with the one given, so the rows of a test do not see each
  // other's.
  std::expected<std::vector<ModelInfo>, CommandError> list(const Connection& connection, std::chrono::seconds bound) {
    settings.connections = {connection};
    return list_connection_models(gateway, GuardedAiSettings{lock, settings}, connection.id, bound);
  }

  // The tests leave this store empty, so a connection whose provider needs a key finds none.
  std::shared_ptr<MemoryKeyStore> store = std::make_shared<MemoryKeyStore>();
  Gateway gateway;
  std::mutex lock;
  AiDeviceSettings settings;
};

TEST_F(ModelLists, ASilentOrTricklingServerEndsTheListWhenTheBoundRunsOut) {
  // A byte of the list every 100 ms, for far longer than the bound.
  Json trickle = {{"status", 200}, {"headers", Json::array({Json::array({"Content-Type", "application/json"})})},
                  {"pieces", Json::array()}, {"pause_ms", 100}};
  // 600 pieces at 100 ms apart last about 60 seconds against a bound of 1. An open brace followed
  // by blanks is unfinished JSON but not yet wrong, so parsing gives no early reason to stop.
  for (int i = 0; i < 600; ++i) trickle["pieces"].push_back(i == 0 ? "{" : " ");
  // The silent server sends nothing at all; the trickling one shows that arriving bytes do not
  // push the bound back.
  for (const Json& reply : {Json{{"silent", true}}, trickle}) {
    FakeProvider server;
    ListGateway lists(server.base());
    server.script("/v1/models", Json::array({reply}));
    Connection local{"c-local", "openai_compatible", "Bench server", server.base() + "/v1"};
    const auto started = std::chrono::steady_clock::now();
    auto listed = lists.list(local, std::chrono::seconds(1));
    const auto took = std::chrono::steady_clock::now() - started;
    // The lower limit shows that the bound was waited out. The upper one leaves room for a slow
    // machine yet stays far below the trickle's 60 seconds.
    EXPECT_GE(took, std::chrono::seconds(1));
    EXPECT_LT(took, std::chrono::seconds(10));
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error(), (CommandError{"network", "nothing arrived for 1 seconds"}));
    EXPECT_TRUE(server.closed_at(0).has_value()) << "the connection is closed when the bound runs out";
  }
  EXPECT_EQ(nothing_arrived_text(std::chrono::seconds(120)), "nothing arrived for 120 seconds");
}

TEST_F(ModelLists, TheListCommandsStepsRefuseInTheirOrder) {
  ListGateway lists(fake.base());
  struct Row {
    Connection connection;
    CommandError error;
  };
  // Each row stops at a different step: the first has a known provider but no saved key, the
  // second names a provider the gateway does not have, and the third needs no key but has no
  // address.
  const std::vector<Row> rows = {
      {{"c1", "anthropic", "Work"}, {"ai_key_missing", "there is no key saved for this connection"}},
      {{"c2", "someone_else", "Other"}, {"ai_provider_unsupported", "this version cannot send to the provider 'someone_else'"}},
      {{"c3", "openai_compatible", "Server"},
       {"ai_connection_invalid", "enter the server's address for the connection \u201cServer\u201d in Settings"}},
  };
  for (const Row& row : rows) {
    auto listed = lists.list(row.connection, std::chrono::seconds(5));
    ASSERT_FALSE(listed) << row.connection.id;
    EXPECT_EQ(listed.error(), row.error) << row.connection.id;
  }
  // All three refusals happen before anything reaches the server.
  EXPECT_TRUE(fake.requests().empty());
}

}  // namespace
}  // namespace mor::ai
