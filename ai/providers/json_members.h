// Members of event JSON that may be missing or of any type.
#pragma once

#include <optional>
#include <string>

#include "core/base/json.h"

namespace mor::ai {

// The member `name` of `value` when it is an object holding one, else JSON null.
const Json& member(const Json& value, const char* name);
// The text member `name`, copied, when there is one.
std::optional<std::string> text_copy(const Json& value, const char* name);

}  // namespace mor::ai
