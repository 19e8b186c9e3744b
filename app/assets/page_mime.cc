/*
 * Finds a media type by comparing the end of the path's last segment with a fixed table, and falls
 * back to a general binary type.
 */
#include "app/assets/page_mime.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace mor::app {

namespace {

// Extensions must be lower case here, since only the path's letters are folded before comparing.
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kTypes{{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".woff2", "font/woff2"},
    {".woff", "font/woff"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".json", "application/json"},
    {".ico", "image/x-icon"},
}};

bool ends_with_folded(std::string_view path, std::string_view suffix) {
  if (path.size() < suffix.size()) return false;
  return std::ranges::equal(path.substr(path.size() - suffix.size()), suffix, [](char a, char b) {
    // The cast matters: tolower is undefined for negative values, which a plain char can hold.
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

}  // namespace

std::string_view page_mime_for(std::string_view path) {
  // Only the last path segment has an extension.
  std::string_view name = path.substr(path.rfind('/') + 1);
  // The name must be longer than the extension: "/.js" leaves the name ".js", three characters
  // against three, and gets the fallback.
  for (const auto& [ext, mime] : kTypes)
    if (name.size() > ext.size() && ends_with_folded(name, ext)) return mime;
  return "application/octet-stream";
}

}  // namespace mor::app
