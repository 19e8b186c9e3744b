// Random arguments for every command of the table. The input is a command
// name, a line feed and the arguments as JSON text; a name that is not in the
// table picks one by its bytes, so every input reaches a command. The vault
// is closed for writing: what runs is the decoding of the arguments and the
// reads, never a write's side effects.
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <string_view>

#include "app/host/host_output.h"
#include "fuzz/fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace mor;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\n');
  if (cut == std::string_view::npos) return -1;
  std::string_view name = input.substr(0, cut);
  fuzz::FuzzHost& host = fuzz::fuzz_host(/*read_only=*/true);
  if (!host.table.find(name)) {
    const unsigned sum = std::accumulate(name.begin(), name.end(), 0u,
                                         [](unsigned a, char c) { return a + static_cast<unsigned char>(c); });
    name = host.names[sum % host.names.size()];
  }
  if (fuzz::leaves_the_vault(name)) return -1;
  auto args = parse_json(input.substr(cut + 1));
  if (!args) return -1;
  fuzz::require_one_json_line(fuzz::run_call(host, app::HostCall{Json(1), std::string(name), std::move(*args), "main"}));
  return 0;
}
