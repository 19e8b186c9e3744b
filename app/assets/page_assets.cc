/*
 * Serves the generated table: a path becomes an index and then a pointer into the static array, or
 * the whole array is seen as a span. Neither copies anything; only page_asset_bytes makes a new
 * string.
 */
#include "app/assets/page_assets.h"

#include <brotli/decode.h>

#include "app/assets/page_asset_table.h"

namespace mor::app {

const PageAsset* find_page_asset(std::string_view path) {
  int index = page_asset_index(path);
  return index < 0 ? nullptr : &kPageAssets[index];
}

std::span<const PageAsset> all_page_assets() { return {kPageAssets, kPageAssetCount}; }

std::expected<std::string, std::string> page_asset_bytes(const PageAsset& asset) {
  std::string out(asset.size, '\0');
  size_t decoded = out.size();
  auto result = BrotliDecoderDecompress(asset.brotli.size(), reinterpret_cast<const uint8_t*>(asset.brotli.data()),
                                        &decoded, reinterpret_cast<uint8_t*>(out.data()));
  // Success alone is not enough, since a stream may decode to fewer bytes than the buffer holds.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset.size)
    return std::unexpected("the stored page file " + std::string(asset.path) + " does not decompress");
  return out;
}

}  // namespace mor::app
