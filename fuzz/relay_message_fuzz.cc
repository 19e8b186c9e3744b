// A line from the AI application as mor-mcp answers it. Tool calls are relayed
// to a stand-in that reads the rest of the input (after the first line feed)
// as moraine's reply line. Whatever the bytes, a request gets one compact
// JSON-RPC reply with its id, a notification none, and a tool result is never
// an answer unless the reply was signed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "mcp-server/handle_message.h"
#include "mcp-server/proof.h"
#include "mcp-server/strict_json.h"

namespace {

using namespace mor::mcp;

const RelayConfig kConfig{true, "/nowhere/mcp.sock", "cl-1", std::string(64, '7')};

[[noreturn]] void fault(const char* what, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", what, text.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  size_t split = bytes.find('\n');
  std::string line = bytes.substr(0, split);
  std::string reply_line = split == std::string::npos ? std::string() : bytes.substr(split + 1);
  bool relayed = false;
  auto relay = [&](const RelayConfig& config, const std::string&, const nlohmann::json&) {
    relayed = true;
    return check_reply_line(config, "00112233445566778899aabbccddeeff", reply_line);
  };
  auto reply = handle_message(kConfig, line, relay);
  if (!reply) return 0;
  auto parsed = parse_strict(*reply);
  if (!parsed || !parsed->is_object() || !parsed->contains("id") || (*parsed)["jsonrpc"] != "2.0")
    fault("not a JSON-RPC reply", *reply);
  if (parsed->contains("result") == parsed->contains("error")) fault("a reply needs a result or an error", *reply);
  if (relayed && (*parsed)["result"]["isError"] == false && reply_line.find("\"proof\"") == std::string::npos)
    fault("an answer taken without a proof", *reply);
  return 0;
}
