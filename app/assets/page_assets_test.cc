/*
 * Checks the table built into the executable against the real page build: its listing gives the
 * expected paths and its folder the expected bytes. The remaining tests pin the media type chosen
 * for each extension and the exact policy text.
 */
#include "app/assets/page_assets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/assets/page_mime.h"
#include "app/assets/page_policy.h"

namespace mor::app {
namespace {

namespace fs = std::filesystem;

// Reads without translating line endings, as the comparison is byte for byte. An unreadable file
// gives an empty string.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// What the page build made, as listed right after it ran.
std::vector<std::string> listed_paths() {
  // A listing that cannot be opened gives an empty list, which the first test turns into a
  // failure.
  std::ifstream in(MOR_PAGES_LISTING);
  std::vector<std::string> paths;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) paths.push_back(line);
  return paths;
}

TEST(PageAssets, TableHoldsExactlyTheFilesOfThePageBuild) {
  std::vector<std::string> listed = listed_paths();
  // Without this, a missing listing and an empty table would compare equal and pass.
  ASSERT_FALSE(listed.empty());
  std::vector<std::string> stored;
  for (const PageAsset& asset : all_page_assets()) stored.emplace_back(asset.path);
  // Comparing sequences instead of sets also catches a duplicate entry or a differing order.
  EXPECT_EQ(stored, listed);  // both sorted by path
}

TEST(PageAssets, EachFileLooksUpByPathAndDecompressesToItsBytes) {
  // Runs no checks when the listing is empty; the test before this one covers that case.
  for (const std::string& path : listed_paths()) {
    const PageAsset* asset = find_page_asset(path);
    ASSERT_NE(asset, nullptr) << path;
    EXPECT_EQ(asset->path, path);
    auto bytes = page_asset_bytes(*asset);
    ASSERT_TRUE(bytes) << bytes.error();
    // The leading slash has to go, because joining a path that starts at the root would discard
    // the folder's own directories.
    EXPECT_EQ(*bytes, slurp(fs::path(MOR_PAGES_DIST) / path.substr(1))) << path;
    EXPECT_EQ(asset->size, bytes->size()) << path;
    // The type was stored when the table was generated; this shows it still agrees with the
    // function linked into the test.
    EXPECT_EQ(asset->mime, page_mime_for(path)) << path;
  }
}

TEST(PageAssets, BothPagesAndTheirModuleScriptsAreThere) {
  const PageAsset* main = find_page_asset("/index.html");
  const PageAsset* capture = find_page_asset("/capture.html");
  ASSERT_NE(main, nullptr);
  ASSERT_NE(capture, nullptr);
  EXPECT_EQ(main->mime, "text/html; charset=utf-8");
  int scripts = 0;
  for (const PageAsset& asset : all_page_assets()) {
    // Script names are not written out here, so scripts are recognised by folder and extension.
    if (!asset.path.starts_with("/assets/") || !asset.path.ends_with(".js")) continue;
    ++scripts;
    EXPECT_EQ(asset.mime, "text/javascript; charset=utf-8") << asset.path;
  }
  EXPECT_GE(scripts, 2);
  // Lookup is exact: the root does not stand for index.html, and a path without its leading slash
  // is unknown.
  EXPECT_EQ(find_page_asset("/"), nullptr);
  EXPECT_EQ(find_page_asset("index.html"), nullptr);
  EXPECT_EQ(find_page_asset("/missing.html"), nullptr);
}

TEST(PageMime, ByExtension) {
  EXPECT_EQ(page_mime_for("/index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(page_mime_for("/assets/main-Ab1.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(page_mime_for("/assets/main-Ab1.css"), "text/css; charset=utf-8");
  EXPECT_EQ(page_mime_for("/assets/sans-latin.woff2"), "font/woff2");
  EXPECT_EQ(page_mime_for("/assets/hand-latin.woff"), "font/woff");
  EXPECT_EQ(page_mime_for("/icon.svg"), "image/svg+xml");
  EXPECT_EQ(page_mime_for("/icon.png"), "image/png");
  EXPECT_EQ(page_mime_for("/manifest.json"), "application/json");
  EXPECT_EQ(page_mime_for("/favicon.ico"), "image/x-icon");
  // Upper case in the path must not change the type.
  EXPECT_EQ(page_mime_for("/INDEX.HTML"), "text/html; charset=utf-8");
}

TEST(PageMime, AnythingElseIsOctetStream) {
  // Near misses: an extension with more letters or another one after it, a name that is nothing
  // but an extension, and a dot that belongs to a folder.
  for (std::string_view path : {"/a.map", "/a.jsx", "/a.js.br", "/noext", "/.js", "/dir.js/file", "", "/a.htm"})
    EXPECT_EQ(page_mime_for(path), "application/octet-stream") << path;
}

TEST(PagePolicy, ReleasePolicyText) {
  // The expected text has no line break at its end, because release_page_policy strips it.
  EXPECT_EQ(release_page_policy(),
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
            "media-src 'self' blob: data:; font-src 'self' data:; connect-src 'self' ipc: moraine://app");
}

}  // namespace
}  // namespace mor::app
