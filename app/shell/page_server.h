// What the shell's own scheme answers for a page path: the stored file,
// decompressed, with its media type; HTML goes out with the page policy.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mor::app {

inline constexpr std::string_view kPageScheme = "moraine";
inline constexpr std::string_view kPageOrigin = "moraine://app";

struct PageResponse {
  int status = 200;
  std::string mime;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// `path` is the URI's path ("/index.html"); "/" means the main page.
PageResponse serve_page(std::string_view path);

}  // namespace mor::app
