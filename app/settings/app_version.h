// The program's version, as the pages and the window configuration show it.
#pragma once

#include <string_view>

namespace mor::app {

inline constexpr std::string_view kAppVersion = "0.1.0";

}  // namespace mor::app
