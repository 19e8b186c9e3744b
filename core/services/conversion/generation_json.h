// The JSON form of a GenerationView, the reply of every command that answers
// with a conversion or proposal: every key always present (null when absent),
// in the fixed order the pages read, so two reads of one state are the same bytes.
#pragma once

#include <vector>

#include "core/base/json.h"
#include "core/services/conversion/generation_view.h"

namespace mor {

OrderedJson generation_view_json(const GenerationView& view);
OrderedJson findings_array_json(const std::vector<Finding>& findings);

}  // namespace mor
