// The conversion dialog's commands: the preview of what a conversion would
// send, its start, stop and resume, the questions a resume needs answered,
// and the list of conversions. Each passes the AI guard first; the preview
// and the start read the connection's limits from this computer's settings
// before the vault is touched, and the preview writes nothing.
//
// A start or resume is recorded in the vault first and then handed to the
// gateway; when the gateway cannot start the run, the conversion is left
// stopped with not_started and the reply is the gateway's refusal. A stop
// reaches a registered run only through its cancel channel, and stops an
// unregistered conversion directly.
#include "ai/conversion/conversion_limits.h"
#include "ai/gateway/gateway_runs.h"
#include "app/commands/ai_command_guard.h"
#include "app/commands/command_table.h"
#include "app/commands/conversion_args.h"
#include "app/commands/conversion_destination.h"
#include "app/commands/conversion_preview_json.h"
#include "app/commands/generation_reply.h"
#include "core/services/conversion/chunks.h"
#include "core/services/conversion/conversion_list.h"
#include "core/services/conversion/preview.h"
#include "core/services/conversion/resume_conversion.h"
#include "core/services/conversion/start_conversion.h"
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

constexpr std::string_view kCancelled = "cancelled";
constexpr std::string_view kNotStarted = "not_started";

// The run, or the conversion stopped with not_started and the gateway's refusal.
Outcome hand_to_gateway(const AiCommandStates& s, const std::string& id, const ai::Destination& destination) {
  if (auto started = ai::start_conversion_run(s.gateway, id, destination); !started) {
    (void)stop_conversion(s.state->vault, id, kNotStarted);  // the refusal matters more than this stop's own failure
    return reject(ai::gateway_error_to_command_error(started.error()));
  }
  return generation_reply(get_conversion(*s.state->vault.shared, id));
}

// Sends the stop to a registered run; false when there is none.
bool cancel_registered_run(ai::Gateway& gateway, std::string_view id) {
  std::lock_guard lock(gateway.registry_mutex);
  auto run = gateway.runs.find(id);
  if (run == gateway.runs.end()) return false;
  run->second.sender->send(kCancelled);
  return true;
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
  t.add("ai_conversion_start", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto r, read_conversion_request(c));
    auto started = start_conversion(r.states.state->vault, r.limits);
    if (!started) return reject(core_error_to_command_error(started.error()));
    return hand_to_gateway(r.states, started->id, r.limits.destination);
  });
  t.add("ai_conversion_stop", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto s, require_main_window_for_ai(c));
    MOR_ASSIGN(auto id, c.required<std::string>("id"));
    if (!cancel_registered_run(*s.gateway, id)) {
      if (auto stopped = stop_conversion(s.state->vault, id, kCancelled); !stopped)
        return reject(core_error_to_command_error(stopped.error()));
    }
    return generation_reply(get_conversion(*s.state->vault.shared, id));
  });
  t.add("ai_conversion_resume", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto s, require_main_window_for_ai(c));
    MOR_ASSIGN(auto id, c.required<std::string>("id"));
    MOR_ASSIGN(auto answers, c.required_record<std::vector<ContextAnswerInput>>("answers"));
    auto destination = conversion_destination(s, id);
    if (!destination) return reject(destination.error());
    if (auto resumed = resume_conversion(s.state->vault, id, *destination, answers); !resumed)
      return reject(core_error_to_command_error(resumed.error()));
    return hand_to_gateway(s, id, *destination);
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
