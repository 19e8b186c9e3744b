// Making a new tutorial vault ready: marked as the tutorial's before the
// first demo row, the demo content written, its version recorded after the
// last. A vault holding the user's own work is never written to.
#pragma once

#include <optional>
#include <string>

#include "core/vault/vault.h"

namespace mor {

inline constexpr std::string_view kTutorialUnfinishedText =
    "the tutorial was not finished being set up; it has to be reset";
inline constexpr std::string_view kTutorialOwnDataText =
    "this database holds your own work; it is not the tutorial's and nothing was written to it";

// The id of the context the tutorial opens in when the vault was just seeded;
// nothing when it was ready already. `now_ms` is when preparing began.
Result<std::optional<std::string>> prepare_tutorial_vault(const Vault& vault, int64_t now_ms);
Result<std::optional<std::string>> prepare_tutorial_vault(const Vault& vault);

}  // namespace mor
