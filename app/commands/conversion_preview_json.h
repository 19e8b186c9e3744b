// The replies of the conversion dialog's preview and of the conversion list,
// keys in the order the pages read them.
#pragma once

#include <vector>

#include "core/base/json.h"
#include "core/services/conversion/conversion_list.h"
#include "core/services/conversion/preview.h"

namespace mor::app {

OrderedJson conversion_preview_json(const ConversionPreview& preview);
OrderedJson conversion_list_json(const std::vector<ConversionListItem>& items);

}  // namespace mor::app
