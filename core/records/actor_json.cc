#include "core/records/actor_json.h"

namespace mor {

OrderedJson actor_json(const Actor& actor) {
  OrderedJson j = OrderedJson::object();
  j["kind"] = actor_kind_word(actor.kind);
  j["identity"] = actor.identity;
  return j;
}

}  // namespace mor
