// The AI settings commands' own costs, each against the bare work it cannot avoid, in the same run:
//
//   BM_SettingsViewOf20KeyedConnections  the reply of ai_settings_get for 20 connections, each
//                      with a saved key in a running keyring
//   BM_Bare20KeyringLookups  twenty secret_password_lookup_sync of the same entries
//                      target: the view at most 1.2 times the lookups + 5 ms
//   BM_ListTwentyAnthropicPages  ai_models' list of 20 pages of 100 models from the fake
//   BM_Bare20CurlGets  twenty blocking libcurl GETs of the same pages
//                      target: the list at most 1.2 times the GETs
//
// Run on a keyring of its own:
//   ai/testing/with_test_keyring.sh build/bin/ai_settings_bench --benchmark_format=json
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <libsecret/secret.h>

#include <iostream>
#include <mutex>
#include <string>

#include "ai/gateway/connection_models.h"
#include "ai/keys/credential_schema.h"
#include "ai/keys/secret_service_key_store.h"
#include "ai/keys/stored_key.h"
#include "ai/providers/anthropic_provider.h"
#include "ai/providers/compatible_provider.h"
#include "ai/providers/openai_provider.h"
#include "ai/testing/fake_provider.h"
#include "ai/testing/memory_key_store.h"
#include "ai/testing/wire_fixture.h"
#include "app/commands/ai_settings_view.h"

namespace {

using namespace mor;
using namespace mor::ai;

// The view's store, the bare lookups and save_bench_keys share this name; the lookups match on
// service and account together, so a different name in one place would leave them searching for
// entries nobody saved.
constexpr char kService[] = "app.moraine.desktop.test-00000000000000bf";
// Counts both the connections and the pages of the fake. The 2000 checked in
// BM_ListTwentyAnthropicPages is this times 100 models a page, so the two change together.
constexpr int kConnections = 20;

// The ids run from bench-0 to bench-19 and must be the ones save_bench_keys saves under, or the
// view would meet connections without a key.
AiDeviceSettings keyed_settings() {
  AiDeviceSettings settings;
  for (int i = 0; i < kConnections; ++i)
    settings.connections.push_back(
        {"bench-" + std::to_string(i), "openai_compatible", "Bench " + std::to_string(i), "https://api.example.com/v1"});
  return settings;
}

bool keyring_ready(benchmark::State& state, SecretServiceKeyStore& store) {
  auto entry = store.get_credential(key_account("bench-0"));
  if (entry && *entry) return true;
  state.SkipWithError("no Secret Service: run under ai/testing/with_test_keyring.sh");
  return false;
}

void BM_SettingsViewOf20KeyedConnections(benchmark::State& state) {
  SecretServiceKeyStore store(kService);
  if (!keyring_ready(state, store)) return;
  // Built before the loop so that the timing covers the view and its key lookups, not the making
  // of the settings.
  const AiDeviceSettings settings = keyed_settings();
  for (auto _ : state) benchmark::DoNotOptimize(app::ai_settings_view(settings, std::nullopt, store));
}
BENCHMARK(BM_SettingsViewOf20KeyedConnections)->Unit(benchmark::kMillisecond);

void BM_Bare20KeyringLookups(benchmark::State& state) {
  SecretServiceKeyStore store(kService);
  if (!keyring_ready(state, store)) return;
  for (auto _ : state) {
    for (int i = 0; i < kConnections; ++i) {
      const std::string account = key_account("bench-" + std::to_string(i));
      // The two nulls after the schema are the cancellable and the error, so a failed lookup and a
      // missing entry both come back as null. The attribute pairs end at the last null, without
      // which libsecret would read past the arguments.
      gchar* text = secret_password_lookup_sync(credential_schema(), nullptr, nullptr, "service", kService, "account",
                                                account.c_str(), nullptr);
      if (!text) state.SkipWithError("an entry is gone");
      // Accepts null, so the skipped case above may fall through to it.
      secret_password_free(text);
    }
  }
}
BENCHMARK(BM_Bare20KeyringLookups)->Unit(benchmark::kMillisecond);

// Must run before the keyring benchmarks, which read these entries and never write them. The first
// failure ends the saving with a message but not the program: the benchmarks that need no keyring
// can still run.
void save_bench_keys() {
  SecretServiceKeyStore store(kService);
  for (int i = 0; i < kConnections; ++i) {
    const SecretText record = stored_key_text("https://api.example.com", "sk-bench-0123456789abcdef", false);
    if (auto saved = store.set_credential(key_account("bench-" + std::to_string(i)), record); !saved) {
      std::cerr << "[ai_settings_bench] no key saved: " << saved.error() << "\n";
      return;
    }
  }
}

// The fake answering twenty full pages, each pointing at the next.
testing::FakeProvider& paged_fake() {
  // Static, so both page benchmarks ask the same fake for the same bytes, and it lives until the
  // program ends.
  static testing::FakeProvider fake;
  static std::once_flag scripted;
  // The library may call a benchmark function several times while it settles the iteration count;
  // the flag keeps the pages from being scripted again on each call.
  std::call_once(scripted, [] {
    for (int page = 0; page < kConnections; ++page) {
      Json data = Json::array();
      for (int i = 0; i < 100; ++i) {
        // Ids run on across pages: page 3 holds claude-bench-300 to claude-bench-399, so its
        // last_id is 399 and page 4 is asked for with after_id 4 * 100 - 1 = 399.
        const std::string id = "claude-bench-" + std::to_string(page * 100 + i);
        data.push_back({{"id", id}, {"display_name", "Bench " + id}, {"max_input_tokens", 200000}, {"max_tokens", 64000}});
      }
      Json reply = testing::json_reply(
          200, Json({{"data", data}, {"has_more", true}, {"last_id", "claude-bench-" + std::to_string(page * 100 + 99)}})
                   .dump());
      // Each iteration of either benchmark fetches every page again, so one scripted reply has to
      // serve many requests.
      reply["repeat"] = true;
      const std::string path = page == 0 ? "/v1/models?limit=100"
                                         : "/v1/models?limit=100&after_id=claude-bench-" + std::to_string(page * 100 - 1);
      fake.script(path, Json::array({reply}));
    }
  });
  return fake;
}

// Must spell the same paths as paged_fake scripts, query included, since the bare GETs do not
// follow last_id themselves.
std::vector<std::string> page_paths() {
  std::vector<std::string> paths{"/v1/models?limit=100"};
  for (int page = 1; page < kConnections; ++page)
    paths.push_back("/v1/models?limit=100&after_id=claude-bench-" + std::to_string(page * 100 - 1));
  return paths;
}

void BM_ListTwentyAnthropicPages(benchmark::State& state) {
  testing::FakeProvider& fake = paged_fake();
  Gateway gateway;
  gateway.providers = {std::make_shared<AnthropicProvider>(fake.base()), std::make_shared<OpenAiProvider>(fake.base())};
  auto store = std::make_shared<testing::MemoryKeyStore>();
  // The record is made for the fake's own address, the same one given to the providers and to
  // address_override, and its account is that of connection c1 listed below.
  store->put(key_account("c1"), stored_key_text(fake.base(), "sk-bench-0123456789abcdef", false).view());
  gateway.key_store = store;
  gateway.address_override = fake.base();
  std::mutex lock;
  AiDeviceSettings settings;
  settings.connections = {{"c1", "anthropic", "Bench"}};
  for (auto _ : state) {
    auto models = list_connection_models(gateway, {lock, settings}, "c1", std::chrono::seconds(120));
    // A list cut short would look fast, so anything but 20 * 100 models voids the run. The error
    // is read only when there is no list.
    if (!models || models->size() != 2000u) state.SkipWithError(models ? "not 2000 models" : models.error().message.c_str());
  }
}
// Wall time, because waiting for the fake's replies hardly shows in this thread's CPU time.
BENCHMARK(BM_ListTwentyAnthropicPages)->Unit(benchmark::kMillisecond)->UseRealTime();

// libcurl may deliver a body in several pieces, hence the append; returning less than the bytes
// offered would make it abort the transfer.
size_t keep_body(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

void BM_Bare20CurlGets(benchmark::State& state) {
  testing::FakeProvider& fake = paged_fake();
  const std::vector<std::string> paths = page_paths();
  for (auto _ : state) {
    for (const std::string& path : paths) {
      // A new handle for each GET has no earlier connection to reuse, so each page pays for its
      // own connection.
      CURL* c = curl_easy_init();
      std::string body;
      const std::string url = fake.base() + path;
      // libcurl does not copy this list, so it is freed after the transfer.
      curl_slist* headers = curl_slist_append(nullptr, "x-api-key: sk-bench-0123456789abcdef");
      curl_easy_setopt(c, CURLOPT_URL, url.c_str());
      curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
      curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, keep_body);
      curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
      curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
      if (curl_easy_perform(c) != CURLE_OK) state.SkipWithError("a GET failed");
      // Parsing belongs to the unavoidable work, as the list needs the JSON read too; the false
      // makes bad JSON yield a discarded value instead of an exception.
      benchmark::DoNotOptimize(Json::parse(body, nullptr, false));
      curl_slist_free_all(headers);
      curl_easy_cleanup(c);
    }
  }
}
BENCHMARK(BM_Bare20CurlGets)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  save_bench_keys();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
