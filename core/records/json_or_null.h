// Record JSON writes an absent optional value as null, never leaves it out.
#pragma once

#include <optional>

#include "core/base/json.h"

namespace mor {

template <class T>
OrderedJson json_or_null(const std::optional<T>& value) {
  return value ? OrderedJson(*value) : OrderedJson(nullptr);
}

}  // namespace mor
