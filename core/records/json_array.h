// A list of records as a JSON array, each element written by `to_json`.
#pragma once

#include <ranges>

#include "core/base/json.h"

namespace mor {

template <class Range, class ToJson>
OrderedJson json_array(const Range& items, ToJson&& to_json) {
  OrderedJson out = OrderedJson::array();
  if constexpr (std::ranges::sized_range<const Range>)
    out.get_ref<OrderedJson::array_t&>().reserve(std::ranges::size(items));
  for (const auto& item : items) out.push_back(to_json(item));
  return out;
}

}  // namespace mor
