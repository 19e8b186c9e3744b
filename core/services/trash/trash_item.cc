/*
 * Turns trash lines into JSON, one object for a line and an array for a list. The array keeps the
 * list's order, and the order of the assignments is the order of the keys.
 */
#include "core/services/trash/trash_item.h"

namespace mor {

OrderedJson trash_item_json(const TrashItem& item) {
  OrderedJson j = OrderedJson::object();
  j["entity_type"] = entity_type_word(item.entity_type);
  j["id"] = item.id;
  j["label"] = item.label;
  j["context_id"] = item.context_id ? OrderedJson(*item.context_id) : OrderedJson(nullptr);
  j["deleted_at"] = item.deleted_at;
  return j;
}

OrderedJson trash_items_json(const std::vector<TrashItem>& items) {
  OrderedJson out = OrderedJson::array();
  for (const TrashItem& item : items) out.push_back(trash_item_json(item));
  return out;
}

}  // namespace mor
