// The JSON forms of a link, a resolved link end and a link with both ends.
#pragma once

#include <span>

#include "core/base/json.h"
#include "core/records/link.h"
#include "core/services/thoughts/links_read.h"

namespace mor {

// Keys "id", "from_type", "from_id", "to_type", "to_id", "relation", "note",
// "created_at", "origin" {kind, identity}.
OrderedJson link_json(const Link& link);

// Keys "entity_type", "id", "label", "context_id" and "kind" (text or null).
OrderedJson link_end_json(const LinkEnd& end);

// Keys "link", "from", "to".
OrderedJson link_view_json(const LinkView& view);
OrderedJson link_views_json(std::span<const LinkView> views);

}  // namespace mor
