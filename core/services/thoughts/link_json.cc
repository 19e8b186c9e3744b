/*
 * Builds JSON objects from link structs, adding members in a fixed order. link_view_json nests one
 * link_json and two link_end_json results, and link_views_json runs it over a span to make an
 * array.
 */
#include "core/services/thoughts/link_json.h"

#include "core/records/actor_json.h"
#include "core/records/json_array.h"
#include "core/records/json_members.h"
#include "core/records/json_or_null.h"

namespace mor {

OrderedJson link_json(const Link& l) {
  // The number passed matches the nine add calls below, as 5 and 3 do in the other builders;
  // change both together.
  JsonMembers j(9);
  j.add("id", l.id);
  j.add("from_type", entity_type_word(l.from_type));
  j.add("from_id", l.from_id);
  j.add("to_type", entity_type_word(l.to_type));
  j.add("to_id", l.to_id);
  j.add("relation", relation_word(l.relation));
  j.add("note", l.note);
  j.add("created_at", l.created_at);
  j.add("origin", actor_json(l.origin));
  return j.take();
}

OrderedJson link_end_json(const LinkEnd& end) {
  JsonMembers j(5);
  j.add("entity_type", entity_type_word(end.entity_type));
  j.add("id", end.id);
  j.add("label", end.label);
  // An empty optional keeps its key: a capture's end, which has no context, gives "context_id":
  // null.
  j.add("context_id", json_or_null(end.context_id));
  j.add("kind", json_or_null(end.kind));
  return j.take();
}

OrderedJson link_view_json(const LinkView& view) {
  JsonMembers j(3);
  j.add("link", link_json(view.link));
  j.add("from", link_end_json(view.from));
  j.add("to", link_end_json(view.to));
  return j.take();
}

OrderedJson link_views_json(std::span<const LinkView> views) { return json_array(views, link_view_json); }

}  // namespace mor
