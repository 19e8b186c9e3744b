// What the build generates for page_assets.cc: the table and its hash.
#pragma once

#include <cstddef>
#include <string_view>

#include "app/assets/page_assets.h"

namespace mor::app {

extern const PageAsset kPageAssets[];
extern const size_t kPageAssetCount;

// The index of the path's entry in kPageAssets, or -1.
int page_asset_index(std::string_view path);

}  // namespace mor::app
