// A connection's address as the user typed it. Whatever the bytes, building a
// destination gives one or a refusal; a destination built is built again,
// unchanged, from its own normalised address, and its endpoint begins it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "ai/destinations/build_destination.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace mor::ai;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto built = build_destination("c1", "openai_compatible", text);
  if (!built) return 0;
  auto again = build_destination("c1", "openai_compatible", built->address);
  if (!again || !(*again == *built) || !built->address.starts_with(built->endpoint)) {
    std::fprintf(stderr, "the destination of %s did not survive its own address\n", built->address.c_str());
    std::abort();
  }
  return 0;
}
