// Adding a context inside the caller's write: the one way a context is born.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/records/context.h"
#include "core/vault/write_tx.h"

namespace mor {

// Trims the title (Invalid "a context needs a title" when nothing is left),
// requires an unarchived parent and a live, unarchived folder when given,
// inserts the row with the description as given, then records a "put" at
// rev 1 and the first revision. Gives the context as read back.
Result<Context> insert_context(WriteTx& tx, std::string_view title, std::string_view description,
                               const std::optional<std::string>& parent_id,
                               const std::optional<std::string>& folder_id);

}  // namespace mor
