// Adding a link inside the caller's write, or reviving the removed one with
// the same ends and relation. Links keep no revisions and touch no context.
#pragma once

#include <string_view>

#include "core/records/link.h"
#include "core/vault/write_tx.h"

namespace mor {

// Whether a link end names a live row of its table; never for a notebook or a note.
Result<bool> link_end_is_live(sql::Connection& conn, EntityType type, std::string_view id);

// Refuses a link from a thing to itself (Invalid "cannot link something to
// itself") and an end that is not a live row (NotFound "<type> <id>", checked
// source first; notebooks and notes are never link ends). A live link is left
// as it is, note included; a removed one is revived with the new note at
// rev + 1; otherwise a new row at rev 1. Gives the link as stored.
Result<Link> put_link(WriteTx& tx, EntityType from_type, std::string_view from_id, EntityType to_type,
                      std::string_view to_id, Relation relation, std::string_view note);

}  // namespace mor
