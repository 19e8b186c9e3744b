// The JSON form of a capture that every command answering with one sends.
#pragma once

#include "core/base/json.h"
#include "core/records/capture.h"

namespace mor {

// Keys in record order, with `text` (the shown wording) in place of `body`;
// absent values are null, the three flags booleans, `position` a number with a fraction.
OrderedJson capture_json(const Capture& capture);

}  // namespace mor
