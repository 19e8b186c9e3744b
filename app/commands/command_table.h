// The page commands the program answers: one registration per command, its
// exact name and its body. A command joins the table when its operation exists.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/commands/command_context.h"

namespace mor::app {

using CommandBody = std::function<Outcome(const CommandContext&)>;

class CommandTable {
 public:
  // Registering a name twice is a programming error and aborts at start-up.
  void add(std::string name, CommandBody body);
  // Whole-name, byte-for-byte match: no trimming, no case folding.
  const CommandBody* find(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, CommandBody, Hash, std::equal_to<>> bodies_;
};

// Every command built so far, registered by their owners.
CommandTable build_command_table();

// Registration functions of each owner.
void register_vault_commands(CommandTable& table);
void register_window_commands(CommandTable& table);
void register_tutorial_commands(CommandTable& table);
void register_folder_commands(CommandTable& table);
void register_context_commands(CommandTable& table);
void register_archive_commands(CommandTable& table);
void register_capture_commands(CommandTable& table);
void register_settings_commands(CommandTable& table);
void register_notebook_commands(CommandTable& table);
void register_work_commands(CommandTable& table);
void register_entry_commands(CommandTable& table);
void register_link_commands(CommandTable& table);
void register_highlight_commands(CommandTable& table);
void register_stream_commands(CommandTable& table);
void register_checkpoint_commands(CommandTable& table);
void register_context_state_commands(CommandTable& table);
void register_ref_commands(CommandTable& table);
void register_knowledge_commands(CommandTable& table);
void register_search_commands(CommandTable& table);
void register_ai_settings_commands(CommandTable& table);
void register_ai_policy_commands(CommandTable& table);
void register_ai_model_commands(CommandTable& table);
void register_conversion_commands(CommandTable& table);
void register_mcp_commands(CommandTable& table);
void register_proposal_commands(CommandTable& table);
void register_conversion_review_commands(CommandTable& table);

}  // namespace mor::app
