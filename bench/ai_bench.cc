// The AI side's rules before anything is sent: redact_key over a 64 KiB
// message packed with key-like tokens (target under 2 ms), a worst case for
// finding the request's key in it, build_destination (target under 20 µs),
// and loading a connection's key from a running keyring against a bare
// secret_password_lookup_sync of the same entry in the same run (target at
// most 1.2 times).
// Run on a keyring of its own:
//   ai/testing/with_test_keyring.sh build/bin/ai_bench --benchmark_format=json
#include <benchmark/benchmark.h>
#include <libsecret/secret.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "ai/destinations/build_destination.h"
#include "ai/errors/redact_key.h"
#include "ai/keys/connection_key.h"
#include "ai/keys/credential_schema.h"
#include "ai/keys/secret_service_key_store.h"
#include "ai/keys/stored_key.h"

namespace {

using namespace mor::ai;

constexpr char kService[] = "app.moraine.desktop.test-00000000000000be";

std::string packed_message() {
  std::string message = "OpenAI answered 401: ";
  for (int i = 0; message.size() < 65536; ++i) message += "sk-proj-" + std::to_string(i) + "xYz_Q.*- and ";
  message.resize(65536);
  return message;
}

void BM_RedactKeyLikeTokens(benchmark::State& state) {
  const std::string message = packed_message();
  const std::string key = "sk-proj-1234567890abcdefghijklmnopqrstuvwxyz";
  for (auto _ : state) benchmark::DoNotOptimize(redact_key(message, key));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(message.size()));
}
BENCHMARK(BM_RedactKeyLikeTokens)->Unit(benchmark::kMicrosecond);

// A message that almost matches a 1000-byte key everywhere.
void BM_RedactKeyNearMisses(benchmark::State& state) {
  const std::string message(65536, 'a');
  const std::string key = std::string(999, 'a') + "b";
  for (auto _ : state) benchmark::DoNotOptimize(redact_key(message, key));
}
BENCHMARK(BM_RedactKeyNearMisses)->Unit(benchmark::kMicrosecond);

void BM_BuildDestination(benchmark::State& state) {
  const char* addresses[] = {"https://api.example.com/v1", "http://192.168.1.20:1234/v1",
                             "https://b\u00fccher.example/v1", "http://[::ffff:10.0.0.5]:8080/a/./b/../c"};
  const char* address = addresses[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(build_destination("c1", "openai_compatible", address));
  state.SetLabel(address);
}
BENCHMARK(BM_BuildDestination)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

Destination bench_destination() {
  return *build_destination("bench", "openai_compatible", "https://api.example.com/v1");
}

bool keyring_ready(benchmark::State& state, SecretServiceKeyStore& store) {
  if (store.get_credential(key_account("bench")).has_value()) return true;
  state.SkipWithError("no Secret Service: run under ai/testing/with_test_keyring.sh");
  return false;
}

void BM_LoadConnectionKey(benchmark::State& state) {
  SecretServiceKeyStore store(kService);
  if (!keyring_ready(state, store)) return;
  const Destination to = bench_destination();
  for (auto _ : state) {
    auto key = load_connection_key(store, true, to);
    if (!key) state.SkipWithError(key.error().text().c_str());
    benchmark::DoNotOptimize(key);
  }
}
BENCHMARK(BM_LoadConnectionKey)->Unit(benchmark::kMicrosecond);

void BM_BareLookupOfTheSameEntry(benchmark::State& state) {
  SecretServiceKeyStore store(kService);
  if (!keyring_ready(state, store)) return;
  for (auto _ : state) {
    gchar* text = secret_password_lookup_sync(credential_schema(), nullptr, nullptr, "service", kService, "account",
                                              "ai.bench", nullptr);
    if (!text) state.SkipWithError("the entry is gone");
    secret_password_free(text);
  }
}
BENCHMARK(BM_BareLookupOfTheSameEntry)->Unit(benchmark::kMicrosecond);

// The entry both keyring benchmarks read, saved the way the program saves one.
void save_bench_key() {
  SecretServiceKeyStore store(kService);
  const SecretText record = stored_key_text(bench_destination().endpoint, "sk-bench-0123456789abcdef", false);
  if (auto saved = store.set_credential(key_account("bench"), record); !saved)
    std::cerr << "[ai_bench] no key saved: " << saved.error() << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  save_bench_key();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
