// The generator, gperf and the compiler together, on a folder of awkward names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "app/assets/page_assets.h"

namespace mor::app {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line endings as they are on disk. A file that cannot be opened gives an empty
// string, not an error.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Compares in both directions: each file on disk must be found in the table, and the closing set
// comparison shows that the table has no entry without a file.
TEST(FixtureTable, EveryFileLooksUpByItsPathAndDecompressesToItsBytes) {
  const fs::path dist = MOR_FIXTURE_DIST;
  std::set<std::string> on_disk;
  for (const auto& entry : fs::recursive_directory_iterator(dist)) {
    if (!entry.is_regular_file()) continue;
    std::string path = "/" + entry.path().lexically_relative(dist).generic_string();
    on_disk.insert(path);
    const PageAsset* asset = find_page_asset(path);
    ASSERT_NE(asset, nullptr) << path;
    EXPECT_EQ(asset->path, path);
    auto bytes = page_asset_bytes(*asset);
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_EQ(*bytes, slurp(entry.path())) << path;
    EXPECT_EQ(asset->size, bytes->size());
  }
  // A fixed count, because the loop above would pass without checking anything on an empty folder.
  EXPECT_EQ(on_disk.size(), 7u);
  std::set<std::string> in_table;
  for (const PageAsset& asset : all_page_assets()) in_table.insert(std::string(asset.path));
  EXPECT_EQ(in_table, on_disk);
}

TEST(FixtureTable, TableIsSortedAndTextCompresses) {
  auto all = all_page_assets();
  // Strictly less, so two entries with the same path would fail as well as a wrong order.
  for (size_t i = 1; i < all.size(); ++i) EXPECT_LT(all[i - 1].path, all[i].path);
  // The escaped question mark keeps the three characters from being read as a trigraph; the path
  // itself holds two question marks and an equals sign.
  const PageAsset* long_file = find_page_asset("/assets/long-?\?=.bin");
  ASSERT_NE(long_file, nullptr);
  EXPECT_EQ(long_file->size, 16u * 4096);
  EXPECT_LT(long_file->brotli.size(), 100u);
}

TEST(FixtureTable, NearMissesAreNotFound) {
  using namespace std::literals;
  // The sv suffix keeps embedded NUL characters in the view. Built from a plain C string, the last
  // entry would end at the NUL and become the real path "/index.html".
  for (std::string_view miss : {""sv, "/"sv, "index.html"sv, "/index.htm"sv, "/index.html/"sv, "/INDEX.HTML"sv,
                                "/index.html\0x"sv, "/index.html\0"sv}) {
    EXPECT_EQ(find_page_asset(miss), nullptr) << miss;
  }
  // A longer view whose first bytes are a path is not that path.
  std::string_view padded("/index.htmlX", 12);
  EXPECT_EQ(find_page_asset(padded), nullptr);
  EXPECT_NE(find_page_asset(padded.substr(0, 11)), nullptr);
}

TEST(FixtureTable, DamagedStreamIsAnError) {
  const PageAsset* asset = find_page_asset("/index.html");
  ASSERT_NE(asset, nullptr);
  // Copies only the views and the size, so shortening the stream here leaves the table's entry as
  // it was.
  PageAsset truncated = *asset;
  truncated.brotli.remove_suffix(2);
  EXPECT_FALSE(page_asset_bytes(truncated));
  PageAsset wrong_size = *asset;
  // The stream is whole this time and decodes, but to one byte less than the stated size, which
  // page_asset_bytes must also refuse.
  wrong_size.size += 1;
  EXPECT_FALSE(page_asset_bytes(wrong_size));
}

}  // namespace
}  // namespace mor::app
