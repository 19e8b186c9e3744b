// The conversion dialog's commands: the preview of what a conversion would
// send, the questions a resume needs answered, and the list of conversions.
// Each passes the AI guard first; the preview reads the connection's limits
// from this computer's settings before the vault is touched, and writes nothing.
#include "ai/conversion/conversion_limits.h"
#include "app/commands/ai_command_guard.h"
#include "app/commands/command_table.h"
#include "app/commands/conversion_args.h"
#include "app/commands/conversion_destination.h"
#include "app/commands/conversion_preview_json.h"
#include "core/services/conversion/conversion_list.h"
#include "core/services/conversion/preview.h"
#include "core/vault/read_tx.h"

namespace mor::app {

namespace {

struct ConversionRequest {
  AiCommandStates states;
  ConnectionLimits limits;
};

// The guard, `options`, `connection_id` and the connection's limits, in that order.
std::expected<ConversionRequest, OrderedJson> read_conversion_request(const CommandContext& c) {
  MOR_ASSIGN(auto s, require_main_window_for_ai(c));
  MOR_ASSIGN(auto options, c.required_record<ConversionOptions>("options"));
  MOR_ASSIGN(auto connection_id, c.required<std::string>("connection_id"));
  auto limits = ai::conversion_limits(guarded_ai_settings(*s.state), s.gateway->providers, s.gateway->address_override,
                                      options, connection_id);
  if (!limits) return std::unexpected(command_error_to_value(limits.error()));
  return ConversionRequest{std::move(s), std::move(*limits)};
}

}  // namespace

void register_conversion_commands(CommandTable& t) {
  t.add("ai_conversion_preview", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto r, read_conversion_request(c));
    auto preview = with_read_tx(*r.states.state->vault.shared, [&](sql::Connection& conn) -> Result<ConversionPreview> {
      MOR_ASSIGN(auto plan, plan_conversion(conn, r.limits, r.limits.destination));
      return build_conversion_preview(plan, r.limits, r.limits.destination);
    });
    return answer(std::move(preview), conversion_preview_json);
  });
  t.add("ai_conversion_resume_questions", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto s, require_main_window_for_ai(c));
    MOR_ASSIGN(auto id, c.required<std::string>("id"));
    auto destination = conversion_destination(s, id);
    if (!destination) return reject(destination.error());
    auto questions = with_read_tx(*s.state->vault.shared, [&](sql::Connection& conn) -> Result<std::vector<ContextQuestion>> {
      MOR_ASSIGN(auto generation, get_generation(conn, id));
      return check_resume(conn, generation, *destination);
    });
    return answer(std::move(questions), context_questions_json);
  });
  t.add("ai_conversion_list", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto s, require_main_window_for_ai(c));
    MOR_ASSIGN(auto all, c.optional<bool>("all"));
    auto items = with_read_tx(*s.state->vault.shared,
                              [&](sql::Connection& conn) { return list_conversions(conn, all.value_or(false)); });
    return answer(std::move(items), conversion_list_json);
  });
}

}  // namespace mor::app
