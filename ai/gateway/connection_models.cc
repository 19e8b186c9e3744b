/*
 * Lists a connection's models synchronously on the calling thread. Each step either supplies what
 * the next one needs or returns its refusal as a CommandError, so the request is sent only after
 * destination, provider and key are settled. run_list turns the provider's coroutine into a plain
 * call, and its outcome is a list, an ended wait or an AiError.
 */
#include "ai/gateway/connection_models.h"

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>

#include <fmt/format.h>

#include "ai/errors/redact_key.h"
#include "ai/gateway/gateway_runs.h"
#include "ai/keys/connection_key.h"

namespace mor::ai {

namespace {

CommandError ai_error_to_command_error(const AiError& error) { return {std::string(kind_word(error.kind)), error.message}; }

// Runs the list on an executor of its own, so that a listing never waits on
// the pool whose thread is running the command.
ModelsOutcome run_list(const Provider& provider, const Destination& destination, const ApiKey* key,
                       std::chrono::seconds bound) {
  asio::io_context loop;
  std::optional<ModelsOutcome> outcome;
  // A fixed point in time, set before the coroutine starts, so that slow steps share one bound
  // instead of each getting a new one.
  WaitLimits limits(std::chrono::steady_clock::now() + bound, std::nullopt);
  asio::co_spawn(loop, provider.list_models(destination, key, std::move(limits)),
                 [&](const std::exception_ptr& failed, ModelsOutcome done) {
                   if (failed)
                     outcome = new_ai_error(AiErrorKind::ProviderError, "the list of models could not be read");
                   else
                     outcome = std::move(done);
                 });
  // Returns once the loop has no work left. The completion handler runs inside this call, so it
  // may write to `outcome` by reference without a lock.
  loop.run();
  // The loop can run dry without the handler being called; that must not reach the dereference
  // below.
  if (!outcome) return new_ai_error(AiErrorKind::ProviderError, "the list of models could not be read");
  return std::move(*outcome);
}

}  // namespace

std::string nothing_arrived_text(std::chrono::seconds bound) {
  return fmt::format("nothing arrived for {} seconds", bound.count());
}

std::expected<std::vector<ModelInfo>, CommandError> list_connection_models(Gateway& gateway,
                                                                           const GuardedAiSettings& settings,
                                                                           std::string_view connection_id,
                                                                           std::chrono::seconds bound) {
  auto destination = find_connection_destination(settings, gateway.address_override, connection_id);
  if (!destination) return std::unexpected(std::move(destination).error());
  auto provider = find_provider(gateway.providers, destination->provider);
  if (!provider) return std::unexpected(gateway_error_to_command_error(provider.error()));
  // Comes before the key is loaded, so a refused destination never causes a key to be read.
  if (auto refused = (*provider)->check_destination(*destination)) return std::unexpected(ai_error_to_command_error(*refused));
  auto key = load_connection_key(*gateway.key_store, (*provider)->needs_key(), *destination);
  if (!key) return std::unexpected(key_error_to_command_error(key.error()));
  // Points into `key`, which must outlive both the request and the redaction below; null means
  // that no key is sent.
  const ApiKey* sent = *key ? &**key : nullptr;

  ModelsOutcome listed = run_list(**provider, *destination, sent, bound);
  if (std::holds_alternative<WaitEnded>(listed))
    return std::unexpected(CommandError{"network", nothing_arrived_text(bound)});
  if (auto* failed = std::get_if<AiError>(&listed)) {
    AiError redacted = redact_key_in_message(std::move(*failed), sent ? sent->text() : std::string_view());
    return std::unexpected(ai_error_to_command_error(redacted));
  }
  return std::move(std::get<std::vector<ModelInfo>>(listed));
}

}  // namespace mor::ai
