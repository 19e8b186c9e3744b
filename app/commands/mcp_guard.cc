/*
 * Refuses a call from another window before looking at the local API, then hands back both states
 * as shared pointers.
 */
#include "app/commands/mcp_guard.h"

namespace mor::app {

std::expected<McpStates, OrderedJson> require_main_window_for_mcp(const CommandContext& c) {
  MOR_ASSIGN(auto state, c.require_main_window(kMcpMainWindowOnly));
  auto local_api = c.local_api();
  if (!local_api) return reject_text("the vault is not open");
  return McpStates{std::move(state), std::move(local_api)};
}

}  // namespace mor::app
