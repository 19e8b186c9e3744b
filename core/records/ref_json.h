// The JSON form of a reference that every page command answering with one sends.
#pragma once

#include <vector>

#include "core/base/json.h"
#include "core/records/ref.h"

namespace mor {

// Sixteen keys in record order; absent values are null, never left out.
OrderedJson serialize_ref(const Ref& ref);
OrderedJson serialize_refs(const std::vector<Ref>& refs);

}  // namespace mor
