// Whose data a vault holds: nothing yet, the tutorial's (finished seeding or
// not), or the user's own. The tutorial marks its vault in app_meta:
// environment = "tutorial" before the first demo row, tutorial_seed = "3"
// (the demo content's version) after the last.
#pragma once

#include "core/vault/vault.h"

namespace mor {

enum class VaultEnvironment { Fresh = 0, TutorialReady = 1, TutorialUnfinished = 2, OwnData = 3 };

inline constexpr std::string_view kTutorialSeedVersion = "3";

Result<VaultEnvironment> vault_environment(const Vault& vault);
Result<bool> is_tutorial_vault(const Vault& vault);

}  // namespace mor
