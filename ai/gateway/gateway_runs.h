// Starting, checking, cancelling and closing the gateway's runs.
//
// start_conversion_run, each refusal before anything is registered:
//   1. closing: Closing
//   2. find_provider for the destination's provider: ProviderUnsupported
//   3. the provider's check_destination: Destination
//   4. the connection's key (load_connection_key), dropped at once: Key
//   5. the conversion's preflight: Vault with its error, or with
//      AiUnavailable "<reason with spaces for _>" for a reason word
//   6. under the registry lock: closing is Closing; a generation already
//      registered succeeds without starting anything; else the entry goes in
//   7. the run's task starts, detached, on the runtime
//
// recheck_runs_on_change, the vault's change listener, on the committing
// thread after COMMIT: a batch that overflowed, or that touches a context,
// thought, reference, notebook, note or AI permission, re-checks every run
// (run_stop_reason) and sends each run its reason; a batch of captures,
// checkpoints, links, folders, notebook links or generations checks nothing.
//
// close_gateway, once, at quit: closing is set and every run is sent
// "quit"; it waits up to 1 s for the registry to empty, then writes
// "[moraine] an AI request could not be saved in time" when runs remain.
#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ai/gateway/gateway.h"
#include "ai/gateway/gateway_error.h"
#include "core/changes/change_batch.h"

namespace mor::ai {

inline constexpr std::chrono::seconds kCloseWait{1};
inline constexpr std::string_view kRunsLeftLine = "[moraine] an AI request could not be saved in time";

std::expected<void, GatewayError> start_conversion_run(const std::shared_ptr<Gateway>& gateway,
                                                       std::string_view generation_id, const Destination& destination);

// The first client whose provider_id is exactly `provider_id`.
std::expected<std::shared_ptr<const Provider>, GatewayError> find_provider(
    std::span<const std::shared_ptr<const Provider>> providers, std::string_view provider_id);

// Sends `reason` to every run whose destination names the connection; the runs remove themselves.
void cancel_connection_runs(Gateway& gateway, std::string_view connection_id, std::string_view reason);

void recheck_runs_on_change(const std::weak_ptr<Gateway>& gateway, const ChangeBatch& batch);

// The preflight's reason, none, or "check_failed" when the check itself failed.
std::optional<std::string> run_stop_reason(const Gateway& gateway, std::string_view generation_id,
                                           const Destination& destination);

void close_gateway(Gateway& gateway);

}  // namespace mor::ai
