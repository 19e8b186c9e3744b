// The provider clients' streaming, against the fake provider on 127.0.0.1:
//
//   BM_SendAndRead     send and reading a 1 MB streamed reply through the
//                      compatible client, to its end
//   BM_BareCurl        the same request for the same bytes from the same fake
//                      with libcurl alone (a blocking transfer into a string)
//                      targets: wall at most 1.15 times, CPU at most 2 times
//                      BM_BareCurl's (CPU of the whole process: the client
//                      works on pool threads; the fake is another process)
//   BM_DecodeSse       decode_sse over 16 MiB of events in 16 KiB chunks:
//                      target at least 200 MB/s
//   BM_DecodeSseAtItsLimits  a 1 MiB line and a 4 MiB event: its buffers stay
//                      within the decoder's limits (counters line_bytes, data_bytes)
//   BM_Recheck         the gateway's change listener for one write that
//                      concerns runs: with no run (target under 5 µs), and
//                      with 8 runs whose check does nothing (reported)
//
// Run: build/bin/ai_stream_bench --benchmark_format=json
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <asio/thread_pool.hpp>
#include <memory>
#include <string>

#include "ai/gateway/gateway_runs.h"
#include "ai/http/sse_decoder.h"
#include "ai/providers/compatible_provider.h"
#include "ai/testing/fake_provider.h"
#include "ai/testing/wire_fixture.h"
#include "core/testing/temp_dir.h"

namespace {

using namespace mor;
using namespace mor::ai;
namespace fake_side = mor::ai::testing;

// About 1 MB of server-sent events, each carrying 1,000 characters of text.
std::vector<std::string> one_megabyte_reply() {
  std::vector<std::string> events;
  size_t total = 0;
  for (int i = 0; total < 1000000; ++i) {
    std::string text(1000, static_cast<char>('a' + i % 26));
    events.push_back(R"(data: {"choices":[{"index":0,"delta":{"content":")" + text + R"("}}]})" "\n\n");
    total += events.back().size();
  }
  events.emplace_back(R"(data: {"choices":[{"index":0,"delta":{},"finish_reason":"stop"}]})" "\n\ndata: [DONE]\n\n");
  return events;
}

// One fake for the whole run, answering every request with the same reply.
fake_side::FakeProvider& fake() {
  static fake_side::FakeProvider* provider = [] {
    auto* made = new fake_side::FakeProvider();
    Json reply = fake_side::event_stream(one_megabyte_reply());
    reply["repeat"] = true;
    made->script("/chat/completions", Json::array({reply}));
    return made;
  }();
  return *provider;
}

void BM_SendAndRead(benchmark::State& state) {
  asio::thread_pool pool(4);
  const CompatibleProvider provider("openai_compatible", "The server", false);
  const ProviderRequest request{fake_side::destination_to(fake().base(), Reach::ThisComputer), "m", "s",
                                {{ChatRole::User, "q"}}};
  size_t bytes = 0;
  for (auto _ : state) {
    SendOutcome sent = fake_side::send_now(pool.get_executor(), provider, request, nullptr, 64);
    auto* stream = std::get_if<ReplyStream>(&sent);
    if (!stream) {
      state.SkipWithError("the request failed");
      break;
    }
    bytes = 0;
    for (const NextItem& item : fake_side::read_all(pool.get_executor(), *stream))
      if (const auto* event = std::get_if<StreamEvent>(&item))
        if (const auto* text = std::get_if<Text>(event)) bytes += text->text.size();
  }
  pool.join();
  state.counters["text_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SendAndRead)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

size_t keep(char* data, size_t size, size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

void BM_BareCurl(benchmark::State& state) {
  const std::string url = fake().base() + "/chat/completions";
  const std::string body = R"({"model":"m","messages":[{"role":"system","content":"s"},{"role":"user","content":"q"}]})";
  size_t bytes = 0;
  for (auto _ : state) {
    CURL* c = curl_easy_init();
    std::string reply;
    reply.reserve(1 << 21);
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, keep);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply);
    if (curl_easy_perform(c) != CURLE_OK) state.SkipWithError("the request failed");
    curl_slist_free_all(headers);
    curl_easy_cleanup(c);
    bytes = reply.size();
  }
  state.counters["reply_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BareCurl)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

std::string many_events() {
  std::string stream;
  for (int i = 0; stream.size() < (16u << 20); ++i) {
    stream += "event: content_block_delta\n";
    stream += R"(data: {"type":"content_block_delta","delta":{"type":"text_delta","text":")";
    stream += std::string(static_cast<size_t>(40 + i % 200), 'w');
    stream += i % 3 == 0 ? "\"}}\r\n\r\n" : "\"}}\n\n";
    if (i % 50 == 0) stream += ": keep-alive\n\n";
  }
  return stream;
}

// Decodes `stream` in 16 KiB chunks per iteration, with the buffers' largest capacities as counters.
void decode_in_chunks(benchmark::State& state, const std::string& stream) {
  constexpr size_t kChunk = 16384;
  size_t line_bytes = 0;
  size_t data_bytes = 0;
  for (auto _ : state) {
    SseDecoder decoder;
    size_t events = 0;
    for (size_t at = 0; at < stream.size(); at += kChunk) {
      auto got = decode_sse(decoder, std::string_view(stream).substr(at, kChunk));
      if (!got) state.SkipWithError("a limit was passed");
      events += got ? got->size() : 0;
      line_bytes = std::max(line_bytes, decoder.line.capacity());
      data_bytes = std::max(data_bytes, decoder.data.capacity());
    }
    benchmark::DoNotOptimize(events);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
  state.counters["line_bytes"] = static_cast<double>(line_bytes);
  state.counters["data_bytes"] = static_cast<double>(data_bytes);
}

void BM_DecodeSse(benchmark::State& state) { decode_in_chunks(state, many_events()); }
BENCHMARK(BM_DecodeSse)->Unit(benchmark::kMillisecond);

// The worst a reply may ask of the decoder: a line of exactly 1 MiB, then an
// event of 4 MiB of data less one byte; the buffers' capacities are reported
// against the limits (1,048,576 and 4,194,304).
void BM_DecodeSseAtItsLimits(benchmark::State& state) {
  std::string stream = "data:" + std::string(kLongestSseLine - 5, 'l') + "\n\n";
  for (int i = 0; i < 4; ++i) stream += "data:" + std::string(1048570, 'd') + "\n";
  stream += "data:" + std::string(19, 'z') + "\n\n";
  decode_in_chunks(state, stream);
}
BENCHMARK(BM_DecodeSseAtItsLimits)->Unit(benchmark::kMillisecond);

void BM_Recheck(benchmark::State& state) {
  mor::testing::TempDir folder;
  auto vault = open_vault(folder / "vault", "bench");
  if (!vault) {
    state.SkipWithError("no vault");
    return;
  }
  ConversionSteps steps;
  steps.preflight = [](const Vault&, std::string_view, const Destination&) -> Result<std::optional<std::string>> {
    return std::nullopt;
  };
  auto gateway = start_gateway(GatewayParts{{}, {}, *vault, nullptr, {}, std::nullopt, std::move(steps)});
  for (int64_t i = 0; i < state.range(0); ++i)
    gateway->runs.emplace("g" + std::to_string(i),
                          RunEntry{fake_side::destination_to("http://127.0.0.1:9", Reach::ThisComputer),
                                   make_cancel_channel().sender});
  ChangeBatch batch;
  batch.events.push_back(ChangeEvent{ChangeEntity::Entry, ChangeOp::Created, "e1", "c1"});
  const std::weak_ptr<Gateway> weak = gateway;
  for (auto _ : state) recheck_runs_on_change(weak, batch);
  close_vault(*vault->shared);
}
BENCHMARK(BM_Recheck)->Arg(0)->Arg(8)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
