// The JSON form of one row of a capture list.
#pragma once

#include <vector>

#include "core/base/json.h"
#include "core/services/captures/captures_read.h"

namespace mor {

// {capture, during_context_title, filed_context_id, filed_context_title, parent_text}, nulls for absent values.
OrderedJson capture_list_item_json(const CaptureListItem& item);
OrderedJson capture_list_json(const std::vector<CaptureListItem>& items);

}  // namespace mor
