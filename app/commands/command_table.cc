/*
 * Maps command names to the functions that run them. Building the table calls every owner's
 * registration function once, and each adds its commands through `add`; after that, callers look a
 * body up by name or list the names.
 */
#include "app/commands/command_table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace mor::app {

// `body` is moved into the table: the check misses a move through try_emplace.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void CommandTable::add(std::string name, CommandBody body) {
  // try_emplace leaves an existing entry untouched, so on a duplicate `it` points at the earlier
  // registration and its name can be printed.
  auto [it, fresh] = bodies_.try_emplace(std::move(name), std::move(body));
  if (!fresh) {
    std::fprintf(stderr, "[moraine] the command %s is registered twice\n", it->first.c_str());
    std::abort();
  }
}

const CommandBody* CommandTable::find(std::string_view name) const {
  // The transparent hash and comparison let a string_view be looked up without building a
  // std::string.
  auto it = bodies_.find(name);
  return it == bodies_.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  out.reserve(bodies_.size());
  for (const auto& [name, body] : bodies_) out.push_back(name);
  // The map's iteration order is unspecified; sorting makes the list the same on every run.
  std::sort(out.begin(), out.end());
  return out;
}

CommandTable build_command_table() {
  CommandTable table;
  register_vault_commands(table);
  register_window_commands(table);
  register_tutorial_commands(table);
  register_folder_commands(table);
  register_context_commands(table);
  register_archive_commands(table);
  register_capture_commands(table);
  register_settings_commands(table);
  register_notebook_commands(table);
  register_proposal_commands(table);
  register_conversion_review_commands(table);
  register_work_commands(table);
  register_entry_commands(table);
  register_link_commands(table);
  register_highlight_commands(table);
  register_stream_commands(table);
  register_checkpoint_commands(table);
  register_context_state_commands(table);
  register_ref_commands(table);
  register_knowledge_commands(table);
  register_search_commands(table);
  register_ai_settings_commands(table);
  register_ai_policy_commands(table);
  register_ai_model_commands(table);
  register_conversion_commands(table);
  register_mcp_commands(table);
  return table;
}

}  // namespace mor::app
