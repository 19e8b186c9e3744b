// The two sources the generator writes for a set of page files: the gperf
// keyword file (path -> index) and the C++ table the index points into.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mor::app {

struct GeneratedAsset {
  std::string path;  // leading "/"
  std::string mime;
  std::string brotli;
  size_t size = 0;
};

// A C++ string literal holding exactly these bytes.
std::string cpp_string_literal(std::string_view bytes);

// Keyword file for gperf; its output defines page_asset_index (page_asset_table.h).
std::string gperf_keywords(const std::vector<GeneratedAsset>& assets);

// Defines kPageAssets and kPageAssetCount (page_asset_table.h), in the given order.
std::string table_source(const std::vector<GeneratedAsset>& assets);

}  // namespace mor::app
