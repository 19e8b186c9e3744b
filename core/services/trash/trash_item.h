// One line of the "Recently deleted" list. JSON form, keys in this order:
//   {"entity_type": word, "id", "label", "context_id": string or null, "deleted_at": ms}
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/base/json.h"
#include "core/records/entity_type.h"

namespace mor {

struct TrashItem {
  EntityType entity_type = EntityType::Context;
  std::string id;
  std::string label;
  std::optional<std::string> context_id;  // a context's own id, a thought's context; none otherwise
  int64_t deleted_at = 0;

  bool operator==(const TrashItem&) const = default;
};

OrderedJson trash_item_json(const TrashItem& item);
OrderedJson trash_items_json(const std::vector<TrashItem>& items);

}  // namespace mor
