// The guard every AI page command passes first: only the main window may use
// AI ("ai_not_here"), and only once the application state and the gateway
// are there (the bare "the vault is not open").
#pragma once

#include <expected>
#include <memory>

#include "ai/gateway/gateway.h"
#include "app/commands/command_context.h"
#include "app/state/app_state.h"

namespace mor::app {

inline constexpr MainWindowOnly kAiMainWindowOnly{"ai_not_here", "AI can only be used from the main window"};

struct AiCommandStates {
  std::shared_ptr<AppState> state;
  std::shared_ptr<ai::Gateway> gateway;
};

std::expected<AiCommandStates, OrderedJson> require_main_window_for_ai(const CommandContext& c);

// The AI settings as the key and destination rules read them: under the settings lock.
inline ai::GuardedAiSettings guarded_ai_settings(AppState& state) { return {state.settings_lock, state.settings.ai}; }

// A copy of the AI settings, taken under the settings lock, which is let go at once.
ai::AiDeviceSettings current_ai_settings(AppState& state);

}  // namespace mor::app
