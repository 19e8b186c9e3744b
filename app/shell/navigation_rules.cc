/*
 * Sorts addresses into the app's own pages, web links and the rest, then picks a verdict from that
 * and from how the request arose.
 */
#include "app/shell/navigation_rules.h"

#include <algorithm>
#include <cctype>

#include "app/shell/page_server.h"

namespace mor::app {

namespace {

bool starts_with_lower(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char p, char t) {
           // The cast is needed because std::tolower is undefined for negative char values. The
           // prefix is not lowered, so callers must pass it in lower case.
           return p == std::tolower(static_cast<unsigned char>(t));
         });
}

bool is_web_address(std::string_view uri) { return starts_with_lower(uri, "http://") || starts_with_lower(uri, "https://"); }

}  // namespace

bool is_app_page(std::string_view uri) {
  const std::string origin(kPageOrigin);
  return uri == origin || uri.starts_with(origin + "/");
}

NavigationVerdict judge_navigation(std::string_view uri, bool user_clicked, bool new_window) {
  // Tested first, so even an app page is refused when it asks for a new window.
  if (new_window) return user_clicked && is_web_address(uri) ? NavigationVerdict::OpenOutside : NavigationVerdict::Refuse;
  if (is_app_page(uri)) return NavigationVerdict::Stay;
  if (user_clicked && is_web_address(uri)) return NavigationVerdict::OpenOutside;
  return NavigationVerdict::Refuse;
}

std::string app_page_pattern() { return std::string(kPageOrigin) + "/*"; }

}  // namespace mor::app
