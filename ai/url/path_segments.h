// The path of a special URL: segments split at "/" and "\", each
// percent-encoded, "." dropped and ".." taking the segment before it away.
#pragma once

#include <string>
#include <string_view>

namespace mor::ai {

// The serialised path ("/" and the segments) of the code points between the
// authority and the query or fragment.
std::string special_url_path(std::u32string_view text);

}  // namespace mor::ai
