// The JSON form of a context that every page command answering with one sends.
#pragma once

#include "core/base/json.h"
#include "core/records/context.h"

namespace mor {

// Sixteen keys in record order; absent values are null, never left out.
OrderedJson serialize_context(const Context& context);

}  // namespace mor
