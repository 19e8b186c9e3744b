// The JSON form of who made something: {"kind", "identity"}, as every record
// that carries an origin sends it.
#pragma once

#include "core/base/actor.h"
#include "core/base/json.h"

namespace mor {

OrderedJson actor_json(const Actor& actor);

}  // namespace mor
