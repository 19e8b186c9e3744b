// A provider's event stream, whatever its bytes, cut at places the first
// bytes choose: decode_sse gives the same events however the bytes are cut,
// and each client's reading gives the same items (signs of life aside),
// never an empty text, and nothing after a stop or an error but the end.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "ai/http/sse_decoder.h"
#include "ai/providers/anthropic_events.h"
#include "ai/providers/compatible_events.h"
#include "ai/providers/openai_events.h"
#include "ai/testing/drive_stream.h"

namespace {

using namespace mor::ai;

[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "event stream: %s\n", what);
  std::abort();
}

// Cut points from a small generator seeded by the input's first bytes.
std::vector<std::string_view> cut(std::string_view bytes, uint32_t seed) {
  std::vector<std::string_view> pieces;
  uint32_t state = seed | 1;
  while (!bytes.empty()) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    size_t take = 1 + state % 64;
    if (take > bytes.size()) take = bytes.size();
    pieces.push_back(bytes.substr(0, take));
    bytes.remove_prefix(take);
  }
  return pieces;
}

std::vector<SseEvent> decode_all(const std::vector<std::string_view>& pieces, bool& failed) {
  SseDecoder decoder;
  std::vector<SseEvent> all;
  for (std::string_view piece : pieces) {
    auto got = decode_sse(decoder, piece);
    if (!got) {
      failed = true;
      return all;
    }
    all.insert(all.end(), got->begin(), got->end());
  }
  return all;
}

std::vector<StreamItem> without_alive(std::vector<StreamItem> items) {
  std::erase_if(items, [](const StreamItem& item) {
    const auto* event = std::get_if<StreamEvent>(&item);
    return event && std::holds_alternative<Alive>(*event);
  });
  return items;
}

void check_items(const std::vector<StreamItem>& items) {
  bool over = false;
  for (const StreamItem& item : items) {
    if (over && !std::holds_alternative<ReplyEnd>(item)) fault("an item came after a stop or an error");
    if (const auto* event = std::get_if<StreamEvent>(&item)) {
      if (const auto* text = std::get_if<Text>(event); text && text->text.empty()) fault("an empty text");
      if (std::holds_alternative<Stop>(*event)) over = true;
    } else if (std::holds_alternative<AiError>(item)) {
      over = true;
    }
  }
}

template <class Make>
void read_with(const char* name, Make make, std::string_view bytes, const std::vector<std::string_view>& pieces) {
  StreamDriver whole_driver(name, make());
  std::vector<StreamItem> whole = testing::drive_stream(whole_driver, {bytes});
  StreamDriver cut_driver(name, make());
  std::vector<StreamItem> split = testing::drive_stream(cut_driver, pieces);
  check_items(whole);
  check_items(split);
  // A passed limit drops what its own call completed, so only then may the two differ.
  const auto* last = whole.empty() ? nullptr : std::get_if<AiError>(&whole.back());
  if (last && last->message.ends_with("sent something far too long")) return;
  if (without_alive(whole) != without_alive(split)) fault("cutting the bytes changed the items");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint32_t seed = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                        static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 4, size - 4);
  const std::vector<std::string_view> pieces = cut(bytes, seed);

  bool whole_failed = false;
  bool cut_failed = false;
  std::vector<SseEvent> whole = decode_all({bytes}, whole_failed);
  std::vector<SseEvent> split = decode_all(pieces, cut_failed);
  if (whole_failed != cut_failed) fault("cutting the bytes changed whether a limit was passed");
  if (!whole_failed && whole != split) fault("cutting the bytes changed the events");

  read_with("Anthropic", anthropic_reply_events, bytes, pieces);
  read_with("OpenAI", openai_reply_events, bytes, pieces);
  read_with("LM Studio", [] { return compatible_reply_events("LM Studio"); }, bytes, pieces);
  return 0;
}
