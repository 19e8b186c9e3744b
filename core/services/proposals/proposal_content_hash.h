// What identifies the content of a propose_notes call: the SHA-256 of a
// compact JSON text of its notebook, title and notes, every value exactly as
// sent, so the same proposal sent twice hashes the same and any difference,
// white space inside a value included, hashes differently.
#pragma once

#include <string>

#include "core/base/json.h"

namespace mor {

// `args` is the call's argument object, its `notes` already known to be a list.
std::string proposal_content_hash(const Json& args);

}  // namespace mor
