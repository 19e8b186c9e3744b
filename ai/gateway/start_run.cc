/*
 * Decides whether a conversion may run, then registers it and launches its coroutine. The checks
 * return before anything is registered, and the task is spawned after the lock is let go. The
 * RunStart moved into the task carries the registration, the gateway, the provider and the
 * receiving end of the cancel channel, whose sender stays in the registry.
 */
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

#include <algorithm>

#include "ai/gateway/gateway_runs.h"
#include "ai/keys/connection_key.h"

namespace mor::ai {

namespace {

constexpr std::string_view kNoConversion = "conversions are not part of this version";

// Only an early answer: closing can be set as soon as the lock is released, so the start asks
// again in the block that registers the run.
bool is_closing(Gateway& gateway) {
  std::lock_guard lock(gateway.registry_mutex);
  return gateway.closing;
}

// For example, "destination_withdrawn" becomes "destination withdrawn".
std::string reason_text(std::string_view reason) {
  std::string text(reason);
  std::ranges::replace(text, '_', ' ');
  return text;
}

}  // namespace

std::expected<std::shared_ptr<const Provider>, GatewayError> find_provider(
    std::span<const std::shared_ptr<const Provider>> providers, std::string_view provider_id) {
  for (const auto& provider : providers)
    if (provider->provider_id() == provider_id) return provider;
  return std::unexpected(ProviderUnsupported{std::string(provider_id)});
}

std::expected<void, GatewayError> start_conversion_run(const std::shared_ptr<Gateway>& gateway,
                                                       std::string_view generation_id, const Destination& destination) {
  if (is_closing(*gateway)) return std::unexpected(GatewayClosing{});
  auto provider = find_provider(gateway->providers, destination.provider);
  if (!provider) return std::unexpected(provider.error());
  if (auto refused = (*provider)->check_destination(destination)) return std::unexpected(std::move(*refused));
  // Loaded only to be sure there is one: the run loads it again for each request.
  if (auto key = load_connection_key(*gateway->key_store, (*provider)->needs_key(), destination); !key)
    return std::unexpected(key.error());
  if (!gateway->steps.preflight || !gateway->steps.run || !gateway->runtime)
    return std::unexpected(CoreError::ai_unavailable(std::string(kNoConversion)));
  auto check = gateway->steps.preflight(gateway->vault, generation_id, destination);
  if (!check) return std::unexpected(check.error());
  if (const std::optional<std::string>& reason = *check)
    return std::unexpected(CoreError::ai_unavailable(reason_text(*reason)));

  CancelChannel channel = make_cancel_channel();
  {
    std::lock_guard lock(gateway->registry_mutex);
    // Asked under the same lock as the insertion, so no run can be added once closing is set.
    if (gateway->closing) return std::unexpected(GatewayClosing{});
    // Already running: the new channel goes unused.
    if (gateway->runs.contains(generation_id)) return {};
    gateway->runs.emplace(std::string(generation_id), RunEntry{destination, channel.sender});
  }
  channel.sender.reset();  // the registry's share is the only one
  // Built only after the entry is in. The early return for a generation already running thus makes
  // no registration that could stand for the other run's entry.
  RunStart start{RunRegistration(std::string(generation_id), gateway), std::string(generation_id), destination, gateway,
                 *provider, std::move(channel.receiver)};
  asio::co_spawn(gateway->runtime, gateway->steps.run(std::move(start)), asio::detached);
  return {};
}

}  // namespace mor::ai
