// A request line as the local socket server reads it, against a vault with
// registered clients and an in-memory key store. A first byte 'S' makes the
// rest the arguments of a correctly signed call (tool chosen by the second
// byte), so the checks after the proof and the tools see the bytes too.
// Whatever the bytes, the reply is a refusal body or an answer, signed exactly
// when the request's proof checked, and never holds the token.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/local_api/handle_pipe_request.h"
#include "app/local_api/testing/pipe_fixture.h"
#include "core/base/json.h"

namespace {

using namespace mor::app;

testing::PipeFixture& fixture() {
  static testing::PipeFixture* made = [] {
    const char* base = std::getenv("MOR_FUZZ_TMP");
    std::string pattern = (base && *base ? std::string(base) : std::filesystem::temp_directory_path().string()) +
                          "/mor-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    auto* fixture = new testing::PipeFixture(pattern);
    fixture->api = std::make_shared<LocalApi>(fixture->vault, fixture->keys);  // the real tools
    return fixture;
  }();
  return *made;
}

[[noreturn]] void fault(const char* what, const std::string& line) {
  std::fprintf(stderr, "%s: %s\n", what, line.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static uint64_t calls = 0;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string line = bytes;
  if (size >= 2 && bytes[0] == 'S') {
    static const char* tools[] = {"propose_notes", "proposal_status", "list_contexts", "read_context", "nope"};
    line = testing::signed_line(testing::counter_nonce(++calls), tools[static_cast<uint8_t>(bytes[1]) % 5],
                                bytes.substr(2));
  }
  auto reply = handle_pipe_request(*fixture().api, line);
  if (reply.proof.find(testing::kToken) != std::string::npos || reply.body.find(testing::kToken) != std::string::npos)
    fault("the reply holds the token", line);
  auto body = mor::parse_json(reply.body);
  if (!body) fault("the reply's body is not JSON", line);
  if (!reply.ok && (!body->is_object() || !body->contains("code") || !body->contains("message")))
    fault("a refusal without its code and message", line);
  if (reply.ok && reply.proof.empty()) fault("an answer without a proof", line);
  if (!reply.proof.empty()) {
    auto sent = mor::parse_json(line);
    if (!sent || reply.proof != proof_hex(testing::kToken, reply_message((*sent)["nonce"].get<std::string>(),
                                                                         reply.ok, reply.body)))
      fault("a reply signed wrongly", line);
  }
  return 0;
}
