// The content security policy every page is served with. Only the release
// policy is built in; the pages come from the executable itself.
#pragma once

#include <string_view>

namespace mor::app {

// The text of release_page_policy.txt, the one place the policy is written
// (the browser tests read that file too).
std::string_view release_page_policy();

}  // namespace mor::app
