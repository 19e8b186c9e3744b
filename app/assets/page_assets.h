// The page build's files, carried in the executable: one Brotli stream per
// file, looked up by path through a perfect hash made at build time.
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace mor::app {

struct PageAsset {
  std::string_view path;    // as the pages address it, with a leading "/"
  std::string_view mime;    // the Content-Type to serve it with
  std::string_view brotli;  // the file's bytes, Brotli-compressed
  size_t size;              // the file's size before compression
};

// The asset at exactly this path, or nullptr.
const PageAsset* find_page_asset(std::string_view path);

// Every asset, sorted by path.
std::span<const PageAsset> all_page_assets();

// The asset's bytes, decompressed; an error text when the stream is damaged.
std::expected<std::string, std::string> page_asset_bytes(const PageAsset& asset);

}  // namespace mor::app
