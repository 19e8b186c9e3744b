// The vault's own page commands: the change feed, revision history, the
// trash, vault facts and backups.
#include <fmt/format.h>

#include "app/commands/command_table.h"
#include "app/commands/shell_services.h"
#include "app/state/app_state.h"
#include "core/base/private_files.h"
#include "core/changes/change_feed.h"
#include "core/services/backup/backup.h"
#include "core/services/export/export_vault.h"
#include "core/services/revisions/revisions.h"
#include "core/services/trash/trash.h"
#include "core/vault/vault_info.h"

namespace mor::app {

namespace {

Outcome backup_create(const CommandContext& c) {
  MOR_ASSIGN(auto state, c.app_state());
  const std::filesystem::path folder = backups_folder_of(state->vault);
  if (auto made = create_private_folders(folder); !made) return reject(shell_error(made.error().text()));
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
  t.add("export_markdown", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    RevealFn reveal = [shell = c.shell()](const std::filesystem::path& readme) -> Status {
      if (!shell || !shell->reveal_file(readme)) return fail(CoreError::invalid("the file manager could not show the export"));
      return {};
    };
    return answer(export_markdown(state->vault, reveal), [](const std::string& path) { return OrderedJson(path); });
  });
  t.add("vault_reveal", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    auto shell = c.shell();
    if (!shell) return reject(shell_error("Could not open the folder: the desktop is not available"));
    auto shown = shell->reveal_file(state->vault.vault_folder / "moraine.db");
    if (!shown) return reject(shell_error("Could not open the folder: " + shown.error()));
    return OrderedJson(nullptr);
  });
  t.add("revision_list", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(EntityType type, c.required<EntityType>("entity_type"));
    MOR_ASSIGN(std::string id, c.required<std::string>("id"));
    return answer(revision_list(*state->vault.shared, type, id), revisions_json);
  });
  t.add("revision_restore", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(std::string id, c.required<std::string>("revision_id"));
    return answer_null(revision_restore(state->vault, id));
  });
  t.add("trash_list", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    return answer(trash_list(*state->vault.shared), trash_items_json);
  });
  t.add("trash_restore", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(EntityType type, c.required<EntityType>("entity_type"));
    MOR_ASSIGN(std::string id, c.required<std::string>("id"));
    return answer_null(trash_restore(state->vault, type, id));
  });
  t.add("entry_latest_deletion", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(std::string context_id, c.required<std::string>("context_id"));
    return answer(entry_latest_deletion(*state->vault.shared, context_id), [](const std::optional<TrashItem>& item) {
      return item ? trash_item_json(*item) : OrderedJson(nullptr);
    });
  });
}

}  // namespace mor::app
