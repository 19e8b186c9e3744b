// The id of a link, derived from its ends and relation so that the same link
// has the same id every time and in every vault: the UUID version 5, in a
// fixed namespace, of the key "<from type>:<from id>><relation>><to type>:<to id>".
// Vaults store ids made this way, and reviving a removed link finds its row
// only by this id, so neither the key layout nor the namespace may change.
#pragma once

#include <string>
#include <string_view>

#include "core/records/link.h"

namespace mor {

std::string link_id(EntityType from_type, std::string_view from_id, Relation relation, EntityType to_type,
                    std::string_view to_id);

}  // namespace mor
