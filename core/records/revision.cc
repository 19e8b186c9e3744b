/*
 * Reads a stored revision from a row and writes it out as JSON. The fields of the version travel
 * as one text column, which is parsed into a TextMap on the way in and becomes a nested object on
 * the way out.
 */
#include "core/records/revision.h"

#include "core/records/row_readers.h"

namespace mor {

Result<Revision> revision_from_row(const sql::Statement& row) {
  Revision r;
  MOR_ASSIGN(r.id, row.text(0));
  MOR_ASSIGN(r.entity_type, row.text(1));
  MOR_ASSIGN(r.entity_id, row.text(2));
  // Jumps from column 2 to 4 because kRevisionColumns has parent_id at 3, which is not kept;
  // taking 3 here would shift the columns that follow.
  MOR_ASSIGN(r.rev, row.integer(4));
  MOR_ASSIGN(std::string data, row.text(5));
  auto map = parse_text_map(data);
  // The error carries column 5 and the parser's own text, so a damaged revision is reported
  // instead of being shown with no fields.
  if (!map) return fail(sql::conversion_error(5, "revision data: " + map.error().text()));
  r.data = std::move(*map);
  MOR_ASSIGN(r.device_id, row.text(6));
  MOR_ASSIGN(r.created_at, row.integer(7));
  // Columns 8 and 9 hold the actor's kind and identity.
  MOR_ASSIGN(r.actor, actor_from_row(row, 8));
  return r;
}

OrderedJson revision_json(const Revision& r) {
  OrderedJson data = OrderedJson::object();
  for (const auto& [key, value] : r.data) data[key] = value;  // TextMap iterates in ascending byte order
  OrderedJson actor = OrderedJson::object();
  actor["kind"] = actor_kind_word(r.actor.kind);
  actor["identity"] = r.actor.identity;
  OrderedJson j = OrderedJson::object();
  j["id"] = r.id;
  j["entity_type"] = r.entity_type;
  j["entity_id"] = r.entity_id;
  j["rev"] = r.rev;
  j["data"] = std::move(data);
  j["device_id"] = r.device_id;
  j["created_at"] = r.created_at;
  j["actor"] = std::move(actor);
  return j;
}

OrderedJson revisions_json(const std::vector<Revision>& revisions) {
  OrderedJson out = OrderedJson::array();
  for (const Revision& r : revisions) out.push_back(revision_json(r));
  return out;
}

}  // namespace mor
