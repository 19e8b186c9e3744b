// Saving an edited context inside the caller's write. Only the fields a
// revision holds (parent, title, the five texts, the finish) are compared and
// written; folder, archive state and times are never saved here.
#pragma once

#include <optional>

#include "core/records/context.h"
#include "core/vault/write_tx.h"

namespace mor {

// `stored` is the context as loaded in this write, `changed` the edited copy.
// Nothing changed: writes nothing and gives `stored`. Otherwise rev + 1,
// updated_at (and last_active_at for the user) = now, a "put" and a revision
// of the result (coalesced by `window_ms` when given). Fails only with Db.
Result<Context> save_context(WriteTx& tx, const Context& stored, Context changed,
                             std::optional<int64_t> window_ms = std::nullopt);

}  // namespace mor
