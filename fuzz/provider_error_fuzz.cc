// A provider's error reply: two bytes of status, a Retry-After value up to the
// first line feed, then the body. Whatever the bytes, each client's status
// step gives an error whose message is one line of at most 500 characters
// without the request's key.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "ai/errors/status_step.h"
#include "ai/testing/scripted_reply.h"
#include "core/base/text.h"

namespace {

constexpr std::string_view kKey = "Zq9-secret_Key.1";

void check(const mor::ai::CheckedReply& got) {
  if (got) return;
  const std::string& message = got.error().message;
  bool one_line = true;
  for (char32_t c : mor::utf8_decode(message)) one_line = one_line && !mor::is_control(c);
  if (!one_line || mor::count_scalars(message) > 500 || message.find(kKey) != std::string::npos) {
    std::fprintf(stderr, "an error message kept the key, a control character or too much: %s\n", message.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace mor::ai;
  if (size < 2) return 0;
  const auto status = static_cast<uint16_t>((data[0] << 8 | data[1]) % 1000);
  std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  size_t line_end = rest.find('\n');
  std::string retry_after(rest.substr(0, line_end));
  std::string body(line_end == std::string_view::npos ? std::string_view() : rest.substr(line_end + 1));
  auto reply = [&] {
    return std::make_unique<testing::ScriptedReply>(
        status, std::vector<std::pair<std::string, std::string>>{{"Retry-After", retry_after}},
        std::vector<std::string>{body});
  };
  check(compatible_status(reply(), "The server", kKey));
  check(openai_status(reply(), "OpenAI", kKey));
  check(anthropic_status(reply(), "Anthropic", kKey));
  return 0;
}
