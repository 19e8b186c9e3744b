/*
 * Turns a stored connection into the limits a conversion works within. conversion_limits takes a
 * snapshot of the settings, then looks up the connection, its destination and its provider in that
 * order, and the first step that fails gives the error. The numbers then go through token_limits,
 * which splits the context between the reply and the input.
 */
#include "ai/conversion/conversion_limits.h"

#include <algorithm>
#include <mutex>

#include "ai/gateway/gateway_error.h"
#include "ai/gateway/gateway_runs.h"

namespace mor::ai {

TokenLimits token_limits(uint32_t context_tokens, std::optional<uint32_t> max_output, uint32_t input_cap,
                         uint32_t output_cap) {
  uint32_t out = max_output ? std::min(*max_output, output_cap) : output_cap;
  // With a context of 4096 and an output cap of 16000 the reply is cut to 1024, which leaves 3072
  // for the input.
  out = std::min(out, context_tokens / 4);
  if (out == 0) out = 1;
  // A context of 0 still has `out` at 1. A plain subtraction would wrap to 4294967295, and the
  // whole input cap would pass as the budget.
  const uint32_t budget = out > context_tokens ? 0 : context_tokens - out;
  return {.budget_tokens = std::min(budget, input_cap), .output_tokens = out};
}

std::expected<ConnectionLimits, CommandError> conversion_limits(const GuardedAiSettings& settings,
                                                                std::span<const std::shared_ptr<const Provider>> providers,
                                                                const AddressOverride& address_override,
                                                                const ConversionOptions& options,
                                                                std::string_view connection_id) {
  // Later steps read this copy, so the lock is free while they run. `connection` points into it,
  // so it has to live to the end.
  AiDeviceSettings copy;
  {
    std::lock_guard lock(settings.lock);
    copy = settings.settings;
  }
  auto connection = std::ranges::find(copy.connections, connection_id, &Connection::id);
  if (connection == copy.connections.end()) {
    return std::unexpected(CommandError{"ai_connection_unknown", "that connection is not set up on this computer"});
  }
  if (connection->model.empty()) {
    return std::unexpected(
        CommandError{"ai_no_model", "choose a model for the connection “" + connection->name + "” in Settings"});
  }
  auto destination = resolve_confirmed_destination(*connection, address_override);
  if (!destination) return std::unexpected(std::move(destination).error());
  auto provider = find_provider(providers, destination->provider);
  if (!provider) return std::unexpected(gateway_error_to_command_error(provider.error()));

  // The connection's own context size goes first; the provider's assumed one stands in when none
  // is set.
  const uint32_t context = connection->context_tokens.value_or((*provider)->assumed_context());
  const TokenLimits tokens = token_limits(context, connection->max_output, copy.input_cap, copy.output_cap);
  return ConnectionLimits{.options = options,
                          .model = connection->model,
                          .budget_tokens = tokens.budget_tokens,
                          .output_tokens = tokens.output_tokens,
                          .destination = std::move(*destination)};
}

}  // namespace mor::ai
