// device.json as it is read at start-up. Whatever the bytes, reading gives
// settings or an error; settings that were read are written and read back to
// the same settings.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/settings/device_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace mor::app;
  auto read = read_device_settings(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!read) return 0;
  auto again = read_device_settings(format_device_settings(*read));
  if (!again || !(*again == *read)) {
    std::fprintf(stderr, "device settings did not survive writing and reading back\n");
    std::abort();
  }
  return 0;
}
