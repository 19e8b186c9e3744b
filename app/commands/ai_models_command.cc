// The models a connection's server offers, for picking a model id in the
// AI settings. The whole list, every page included, runs under the
// gateway's first request timing.
#include "ai/gateway/connection_models.h"
#include "app/commands/ai_command_guard.h"
#include "app/commands/command_table.h"

namespace mor::app {

void register_ai_model_commands(CommandTable& t) {
  t.add("ai_models", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto s, require_main_window_for_ai(c));
    MOR_ASSIGN(auto connection_id, c.required<std::string>("connection_id"));
    auto models = ai::list_connection_models(*s.gateway, guarded_ai_settings(*s.state), connection_id,
                                             s.gateway->settings.idle_timeout);
    if (!models) return reject(models.error());
    OrderedJson out = OrderedJson::array();
    for (const ai::ModelInfo& model : *models) out.push_back(ai::model_info_json(model));
    return out;
  });
}

}  // namespace mor::app
