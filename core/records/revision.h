// One stored version of a context, a thought or a reference (a row of
// `revisions`), and its JSON form:
//   {"id", "entity_type", "entity_id", "rev", "data", "device_id", "created_at",
//    "actor": {"kind", "identity"}}
// with "data" holding the version's fields as texts, keys ascending.
#pragma once

#include <string>
#include <vector>

#include "core/base/actor.h"
#include "core/base/json.h"
#include "core/sql/statement.h"

namespace mor {

struct Revision {
  std::string id;
  std::string entity_type;  // "context", "entry" or "ref"
  std::string entity_id;
  int64_t rev = 0;
  TextMap data;
  std::string device_id;
  int64_t created_at = 0;
  Actor actor;
};

// parent_id is selected and not kept.
inline constexpr std::string_view kRevisionColumns =
    "id, entity_type, entity_id, parent_id, rev, data, device_id, created_at, actor_kind, actor_identity";

// A `data` that is not a JSON object of texts fails the row as a Db conversion error.
Result<Revision> revision_from_row(const sql::Statement& row);

OrderedJson revision_json(const Revision& revision);
OrderedJson revisions_json(const std::vector<Revision>& revisions);

}  // namespace mor
