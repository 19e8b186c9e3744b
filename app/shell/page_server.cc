/*
 * Turns a page path into a complete response: 404 when no asset matches, 500 with the error text
 * when its bytes cannot be had, else 200 with headers.
 */
#include "app/shell/page_server.h"

#include "app/assets/page_assets.h"
#include "app/assets/page_policy.h"

namespace mor::app {

PageResponse serve_page(std::string_view path) {
  if (path.empty() || path == "/") path = "/index.html";
  const PageAsset* asset = find_page_asset(path);
  if (!asset) return {404, "text/plain; charset=utf-8", "not found", {}};
  auto bytes = page_asset_bytes(*asset);
  if (!bytes) return {500, "text/plain; charset=utf-8", bytes.error(), {}};
  PageResponse response{200, std::string(asset->mime), std::move(*bytes), {}};
  // Content-Type goes in the headers too: WebKit reads it from there for module scripts.
  response.headers.emplace_back("Content-Type", response.mime);
  // A prefix test, so a type with parameters, such as "text/html; charset=utf-8", gets the policy
  // too.
  if (response.mime.starts_with("text/html"))
    response.headers.emplace_back("Content-Security-Policy", std::string(release_page_policy()));
  response.headers.emplace_back("Cache-Control", "no-store");
  return response;
}

}  // namespace mor::app
