// mor_page_asset_gen DIST OUT_DIR: stores every file of the page build.
// Writes OUT_DIR/page_asset_table.cc (the Brotli streams) and
// OUT_DIR/page_assets.gperf (the keyword file gperf turns into the lookup);
// a file whose text did not change is left alone. Exit 1 on any failure.
#include <algorithm>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/assets/gen/asset_sources.h"
#include "app/assets/gen/brotli_compress.h"
#include "app/assets/page_mime.h"

namespace fs = std::filesystem;

namespace mor::app {
namespace {

std::expected<std::string, std::string> read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected("cannot read " + path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Compares before writing, so an unchanged file keeps its modification time. An old file that is
// absent or unreadable counts as changed and is written anew.
std::expected<void, std::string> write_if_changed(const fs::path& path, const std::string& text) {
  if (auto old = read_whole(path); old && *old == text) return {};
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing flushes the buffer, so a write that fails only at that point still shows in the stream
  // state tested next.
  out.close();
  if (!out) return std::unexpected("cannot write " + path.string());
  return {};
}

// Every regular file under `dist`, keyed "/" + its path inside, sorted.
std::expected<std::vector<GeneratedAsset>, std::string> collect(const fs::path& dist) {
  std::error_code ec;
  if (!fs::is_directory(dist, ec)) return std::unexpected(dist.string() + " is not a folder; did the page build run?");
  std::vector<GeneratedAsset> assets;
  // The error_code forms report failures through ec instead of throwing. An error ends the loop
  // and is turned into the result after it, so a partly listed folder is never returned as
  // complete.
  for (auto it = fs::recursive_directory_iterator(dist, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // Does not follow links: a symbolic link is neither a folder nor a regular file here, and so
    // stops the run with an error.
    fs::file_status status = it->symlink_status(ec);
    if (ec) break;
    if (fs::is_directory(status)) continue;
    if (!fs::is_regular_file(status)) return std::unexpected(it->path().string() + " is not a regular file");
    GeneratedAsset asset;
    // The generic form uses forward slashes on every platform: DIST/assets/a.js is stored as
    // "/assets/a.js".
    asset.path = "/" + it->path().lexically_relative(dist).generic_string();
    auto bytes = read_whole(it->path());
    if (!bytes) return std::unexpected(bytes.error());
    auto brotli = brotli_compress(*bytes);
    if (!brotli) return std::unexpected(asset.path + ": " + brotli.error());
    asset.mime = page_mime_for(asset.path);
    asset.brotli = std::move(*brotli);
    // The size before compression, which page_asset_bytes later uses both to allocate its buffer
    // and to check the result.
    asset.size = bytes->size();
    assets.push_back(std::move(asset));
  }
  if (ec) return std::unexpected("cannot list " + dist.string() + ": " + ec.message());
  if (assets.empty()) return std::unexpected(dist.string() + " holds no files");
  // Directory iteration has no promised order. Sorting gives the same text for the same files,
  // which write_if_changed relies on, and gives the table the order all_page_assets promises.
  std::ranges::sort(assets, {}, &GeneratedAsset::path);
  return assets;
}

int run(const fs::path& dist, const fs::path& out_dir) {
  auto assets = collect(dist);
  std::expected<void, std::string> done;
  // Both outputs come from the same sorted list. The keyword file is written only once the table
  // is in place.
  if (assets) done = write_if_changed(out_dir / "page_asset_table.cc", table_source(*assets));
  if (assets && done) done = write_if_changed(out_dir / "page_assets.gperf", gperf_keywords(*assets));
  if (!assets || !done) {
    // The list is asked first: when collect failed, done still holds its default success and has
    // no error to read.
    std::cerr << "mor_page_asset_gen: " << (assets ? done.error() : assets.error()) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace mor::app

int main(int argc, char** argv) {
  // Wrong usage exits with 2, apart from the 1 that run returns for a failed generation.
  if (argc != 3) {
    std::cerr << "usage: mor_page_asset_gen DIST OUT_DIR\n";
    return 2;
  }
  return mor::app::run(argv[1], argv[2]);
}
