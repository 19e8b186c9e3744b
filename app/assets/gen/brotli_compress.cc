/*
 * Compresses a byte view in one call: allocates the encoder's worst-case bound, encodes straight
 * into that string, then cuts it to the length really used.
 */
#include "app/assets/gen/brotli_compress.h"

#include <brotli/encode.h>

namespace mor::app {

std::expected<std::string, std::string> brotli_compress(std::string_view bytes) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
  if (out.empty()) out.resize(16);  // the bound is 0 for inputs too large to bound
  // Passed in as the room available, handed back as the number of bytes produced.
  size_t written = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const uint8_t*>(bytes.data()), &written,
                             reinterpret_cast<uint8_t*>(out.data())))
    return std::unexpected("Brotli could not compress " + std::to_string(bytes.size()) + " bytes");
  out.resize(written);
  return out;
}

}  // namespace mor::app
