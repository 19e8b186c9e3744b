/*
 * Gives the first built-in policy text as a view, without the line breaks at its end.
 */
#include "app/assets/page_policy.h"

namespace mor::app {

extern const std::string_view kPagePolicyTexts[];

std::string_view release_page_policy() {
  std::string_view text = kPagePolicyTexts[0];
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

}  // namespace mor::app
