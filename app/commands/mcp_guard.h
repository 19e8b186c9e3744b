// The guard every AI-client command takes first: the main window only, then
// both the vault's state and the local API's setup, which it hands over.
#pragma once

#include <expected>
#include <memory>

#include "app/commands/command_context.h"
#include "app/local_api/local_api_setup.h"
#include "app/state/app_state.h"

namespace mor::app {

struct McpStates {
  std::shared_ptr<AppState> app;
  std::shared_ptr<const LocalApiSetup> local_api;
};

// Another window: mcp_not_here. Either state missing: the bare "the vault is not open".
std::expected<McpStates, OrderedJson> require_main_window_for_mcp(const CommandContext& c);

}  // namespace mor::app
