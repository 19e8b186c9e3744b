#include "core/tutorial/environment.h"

namespace mor {

Result<VaultEnvironment> vault_environment(const Vault& vault) {
  return with_reader(*vault.shared, [](sql::Connection& conn) -> Result<VaultEnvironment> {
    MOR_ASSIGN(auto environment, read_app_meta(conn, "environment"));
    if (environment == "tutorial") {
      MOR_ASSIGN(auto seed, read_app_meta(conn, "tutorial_seed"));
      return seed == kTutorialSeedVersion ? VaultEnvironment::TutorialReady : VaultEnvironment::TutorialUnfinished;
    }
    // Tombstoned rows count: a vault whose work is all in the trash is still the user's.
    // Whether any row exists, not how many: a count reads every row of a large vault.
    MOR_ASSIGN(int64_t any, conn.query_int("SELECT EXISTS(SELECT 1 FROM contexts) OR EXISTS(SELECT 1 FROM entries) OR "
                                           "EXISTS(SELECT 1 FROM captures) OR EXISTS(SELECT 1 FROM folders) OR "
                                           "EXISTS(SELECT 1 FROM explorations) OR EXISTS(SELECT 1 FROM refs)"));
    return any == 0 ? VaultEnvironment::Fresh : VaultEnvironment::OwnData;
  });
}

Result<bool> is_tutorial_vault(const Vault& vault) {
  MOR_ASSIGN(VaultEnvironment env, vault_environment(vault));
  return env == VaultEnvironment::TutorialReady || env == VaultEnvironment::TutorialUnfinished;
}

}  // namespace mor
