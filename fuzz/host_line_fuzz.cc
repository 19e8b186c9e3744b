// The command host's request line, from text to the reply line it writes:
// reading the call, the command's arguments and its operation on a vault.
// Every line must be answered with exactly one line of JSON.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_host.h"
#include "app/host/host_output.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace mor;
  std::string_view line(reinterpret_cast<const char*>(data), size);
  if (line.find('\n') != std::string_view::npos) return -1;  // the host splits at line feeds first
  fuzz::FuzzHost& host = fuzz::fuzz_host(/*read_only=*/false);
  auto call = app::read_host_line(line);
  if (!call) {
    fuzz::require_one_json_line(app::error_line(call.error().id, call.error().text));
    return 0;
  }
  if (fuzz::leaves_the_vault(call->name)) return -1;
  fuzz::require_one_json_line(fuzz::run_call(host, std::move(*call)));
  return 0;
}
