// A checkpoint's stored snapshot as the vault reads it back: strict, so any
// text gives a snapshot or an error; a snapshot that was read is written by
// the snapshot writer and read again to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/records/checkpoint.h"
#include "core/services/checkpoints/snapshot_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto read = mor::read_checkpoint_snapshot(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!read) return 0;
  const std::string written = mor::snapshot_to_json(*read);
  auto again = mor::read_checkpoint_snapshot(written);
  if (!again || mor::snapshot_to_json(*again) != written) {
    std::fprintf(stderr, "a snapshot did not survive writing and reading back\n");
    std::abort();
  }
  return 0;
}
