/*
 * Turns listed captures into JSON: the list form applies the row form to each item, and a row
 * nests its capture beside four optional context and parent texts.
 */
#include "core/services/captures/capture_list_json.h"

#include "core/records/capture_json.h"
#include "core/records/json_array.h"
#include "core/records/json_or_null.h"

namespace mor {

OrderedJson capture_list_item_json(const CaptureListItem& item) {
  OrderedJson j = OrderedJson::object();
  // Keys come out in insertion order, and a test compares the dumped text.
  j["capture"] = capture_json(item.capture);
  j["during_context_title"] = json_or_null(item.during_context_title);
  j["filed_context_id"] = json_or_null(item.filed_context_id);
  j["filed_context_title"] = json_or_null(item.filed_context_title);
  j["parent_text"] = json_or_null(item.parent_text);
  return j;
}

OrderedJson capture_list_json(const std::vector<CaptureListItem>& items) {
  return json_array(items, capture_list_item_json);
}

}  // namespace mor
