// The vault's own page commands: the change feed, vault facts and backups.
#include <fmt/format.h>

#include "app/commands/command_table.h"
#include "app/state/app_state.h"
#include "core/changes/change_feed.h"
#include "core/services/backup.h"
#include "core/services/vault_info.h"

namespace mor::app {

namespace {

Outcome backup_create(const CommandContext& c) {
  MOR_ASSIGN(auto state, c.app_state());
  const std::filesystem::path folder = backups_folder_of(state->vault);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return reject(shell_error(ec.message()));
  return answer(create_backup_in(state->vault, folder), [](const std::filesystem::path& p) {
    return OrderedJson(path_display_text(p));
  });
}

}  // namespace

void register_vault_commands(CommandTable& t) {
  t.add("change_seq", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    return answer(change_seq(*state->vault.shared), [](int64_t seq) { return OrderedJson(seq); });
  });
  t.add("changes_since", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(int64_t after, c.required<int64_t>("after"));
    return answer(changes_since(*state->vault.shared, after), change_batch_json);
  });
  t.add("vault_info", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    return answer(vault_info(state->vault), vault_info_json);
  });
  t.add("backup_create", backup_create);
}

}  // namespace mor::app
