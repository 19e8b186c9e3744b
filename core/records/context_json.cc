/*
 * Writes a context as a JSON object whose key order is the order of the assignments. It expects a
 * context read from a full row; one from context_from_row would show null for folder_id and
 * archived_at whatever the database holds.
 */
#include "core/records/context_json.h"

#include "core/records/actor_json.h"
#include "core/records/json_or_null.h"

namespace mor {

OrderedJson serialize_context(const Context& c) {
  OrderedJson j = OrderedJson::object();
  j["id"] = c.id;
  j["parent_id"] = json_or_null(c.parent_id);
  j["title"] = c.title;
  j["description"] = c.description;
  // json_or_null does not fit here, since the enum must first become its word.
  j["finished"] = c.finished ? OrderedJson(finished_word(*c.finished)) : OrderedJson(nullptr);
  j["current_state"] = c.current_state;
  j["next_action"] = c.next_action;
  j["scratchpad"] = c.scratchpad;
  j["outcome"] = c.outcome;
  j["last_active_at"] = c.last_active_at;
  j["created_at"] = c.created_at;
  j["updated_at"] = c.updated_at;
  j["rev"] = c.rev;
  j["folder_id"] = json_or_null(c.folder_id);
  j["archived_at"] = json_or_null(c.archived_at);
  j["origin"] = actor_json(c.origin);
  return j;
}

}  // namespace mor
