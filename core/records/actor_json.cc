/*
 * Turns an actor into a two-member JSON object, the kind spelled as a word.
 */
#include "core/records/actor_json.h"

#include "core/records/json_members.h"

namespace mor {

OrderedJson actor_json(const Actor& actor) {
  JsonMembers j(2);
  j.add("kind", actor_kind_word(actor.kind));
  j.add("identity", actor.identity);
  return j.take();
}

}  // namespace mor
