#include "core/services/thoughts/link_json.h"

#include "core/records/actor_json.h"
#include "core/records/json_array.h"
#include "core/records/json_or_null.h"

namespace mor {

OrderedJson link_json(const Link& l) {
  OrderedJson j = OrderedJson::object();
  j["id"] = l.id;
  j["from_type"] = entity_type_word(l.from_type);
  j["from_id"] = l.from_id;
  j["to_type"] = entity_type_word(l.to_type);
  j["to_id"] = l.to_id;
  j["relation"] = relation_word(l.relation);
  j["note"] = l.note;
  j["created_at"] = l.created_at;
  j["origin"] = actor_json(l.origin);
  return j;
}

OrderedJson link_end_json(const LinkEnd& end) {
  OrderedJson j = OrderedJson::object();
  j["entity_type"] = entity_type_word(end.entity_type);
  j["id"] = end.id;
  j["label"] = end.label;
  j["context_id"] = json_or_null(end.context_id);
  j["kind"] = json_or_null(end.kind);
  return j;
}

OrderedJson link_view_json(const LinkView& view) {
  OrderedJson j = OrderedJson::object();
  j["link"] = link_json(view.link);
  j["from"] = link_end_json(view.from);
  j["to"] = link_end_json(view.to);
  return j;
}

OrderedJson link_views_json(std::span<const LinkView> views) { return json_array(views, link_view_json); }

}  // namespace mor
