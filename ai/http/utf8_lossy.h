// Bytes read as UTF-8 the way the Encoding Standard's decoder reads them:
// each maximal invalid subpart becomes one U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace mor::ai {

bool is_valid_utf8(std::string_view bytes);
// The bytes with every invalid subpart replaced.
std::string utf8_lossy(std::string_view bytes);

}  // namespace mor::ai
