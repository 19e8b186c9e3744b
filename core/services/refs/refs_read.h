// A context's live references of every kind, oldest first, ties in insertion order.
#pragma once

#include <vector>

#include "core/records/ref.h"

namespace mor {

// On whatever connection the caller holds; the first row that fails to map fails the list.
Result<std::vector<Ref>> list_context_refs(sql::Connection& conn, std::string_view context_id);

}  // namespace mor
