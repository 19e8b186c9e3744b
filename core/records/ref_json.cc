/*
 * Builds the JSON objects for references, alone or as a list, with the list made by the single
 * form so that both have the same shape. A new field of Ref appears in neither until it is added
 * here.
 */
#include "core/records/ref_json.h"

#include "core/records/actor_json.h"
#include "core/records/json_or_null.h"

namespace mor {

OrderedJson serialize_ref(const Ref& r) {
  OrderedJson j = OrderedJson::object();
  j["id"] = r.id;
  j["context_id"] = r.context_id;
  // Sent as its word, not as the enum's number.
  j["kind"] = ref_kind_word(r.kind);
  j["title"] = r.title;
  j["locator"] = r.locator;
  j["note"] = r.note;
  j["mime"] = json_or_null(r.mime);
  j["size"] = json_or_null(r.size);
  j["created_at"] = r.created_at;
  j["updated_at"] = r.updated_at;
  j["rev"] = r.rev;
  j["width"] = json_or_null(r.width);
  j["height"] = json_or_null(r.height);
  j["thumb_w"] = json_or_null(r.thumb_w);
  j["thumb_h"] = json_or_null(r.thumb_h);
  j["origin"] = actor_json(r.origin);
  return j;
}

OrderedJson serialize_refs(const std::vector<Ref>& refs) {
  // Starting from array() makes an empty vector come out as [] and not as null.
  OrderedJson list = OrderedJson::array();
  for (const Ref& r : refs) list.push_back(serialize_ref(r));
  return list;
}

}  // namespace mor
