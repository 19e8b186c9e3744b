// The reply of every command that answers with a conversion or proposal: its
// GenerationView as JSON, or the CommandError of the CoreError that failed it.
#pragma once

#include "app/commands/command_context.h"
#include "core/services/conversion/generation_json.h"

namespace mor::app {

inline Outcome generation_reply(Result<GenerationView> view) { return answer(std::move(view), generation_view_json); }

}  // namespace mor::app
