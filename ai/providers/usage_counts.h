// Reading token counts out of a provider's `usage` object: a count is there
// only when its member is a JSON integer within the signed 64-bit range.
#pragma once

#include <cstdint>
#include <optional>

#include "core/base/json.h"

namespace mor::ai {

std::optional<int64_t> token_count(const Json& usage, const char* member);

}  // namespace mor::ai
