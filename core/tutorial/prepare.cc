#include "core/tutorial/prepare.h"

#include "core/base/clock.h"
#include "core/tutorial/environment.h"
#include "core/tutorial/seed.h"

namespace mor {

Result<std::optional<std::string>> prepare_tutorial_vault(const Vault& vault, int64_t now) {
  MOR_ASSIGN(VaultEnvironment environment, vault_environment(vault));
  switch (environment) {
    case VaultEnvironment::TutorialReady: return std::nullopt;
    case VaultEnvironment::TutorialUnfinished: return fail(CoreError::invalid(std::string(kTutorialUnfinishedText)));
    case VaultEnvironment::OwnData: return fail(CoreError::invalid(std::string(kTutorialOwnDataText)));
    case VaultEnvironment::Fresh: break;
  }
  // The marker goes first, so a seed that stops half-way is recognised on the next start.
  MOR_TRY(set_app_meta(vault, "environment", "tutorial"));
  SeedClock clock(vault, now);
  auto seeded = seed_tutorial(clock);
  // Later writes take the system time again, whatever the seed's outcome.
  vault.shared->clock_override.store(0);
  if (!seeded) return std::unexpected(seeded.error());
  MOR_TRY(set_app_meta(vault, "tutorial_seed", kTutorialSeedVersion));
  return std::optional<std::string>(std::move(*seeded));
}

Result<std::optional<std::string>> prepare_tutorial_vault(const Vault& vault) {
  return prepare_tutorial_vault(vault, now_ms());
}

}  // namespace mor
