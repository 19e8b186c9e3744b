#include "core/tutorial/environment.h"

namespace mor {

Result<VaultEnvironment> vault_environment(const Vault& vault) {
  MOR_ASSIGN(auto environment, get_app_meta(*vault.shared, "environment"));
  if (environment == "tutorial") {
    MOR_ASSIGN(auto seed, get_app_meta(*vault.shared, "tutorial_seed"));
    return seed == kTutorialSeedVersion ? VaultEnvironment::TutorialReady : VaultEnvironment::TutorialUnfinished;
  }
  // Tombstoned rows count: a vault whose work is all in the trash is still the user's.
  MOR_ASSIGN(int64_t rows, with_reader(*vault.shared, [](sql::Connection& conn) {
               return conn.query_int(
                   "SELECT (SELECT COUNT(*) FROM contexts) + (SELECT COUNT(*) FROM entries) + "
                   "(SELECT COUNT(*) FROM captures) + (SELECT COUNT(*) FROM folders) + "
                   "(SELECT COUNT(*) FROM explorations) + (SELECT COUNT(*) FROM refs)");
             }));
  return rows == 0 ? VaultEnvironment::Fresh : VaultEnvironment::OwnData;
}

Result<bool> is_tutorial_vault(const Vault& vault) {
  MOR_ASSIGN(VaultEnvironment env, vault_environment(vault));
  return env == VaultEnvironment::TutorialReady || env == VaultEnvironment::TutorialUnfinished;
}

}  // namespace mor
