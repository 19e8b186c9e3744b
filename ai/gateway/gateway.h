// The one shared service through which conversion requests leave the
// program. It holds the provider clients, the request settings, the vault,
// the key store, the progress callback and the address override, and the
// registry of running conversion runs: generation id → the run's
// destination and the sending end of its cancel channel, behind one mutex
// with a condition variable and the closing flag.
//
// The mutex is held only for map work and sends that never block, never
// while the vault is used: a start checks between two short holds, and a
// re-check copies the entries and checks them after letting go. Every run
// is a task on the runtime's worker pool that removes its own entry when it
// ends, however it ends (RunRegistration).
//
// The conversion's own steps (its preflight check and the run's task) come
// from the conversion side; until they are given, no run can start.
#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/cancel/cancel_channel.h"
#include "ai/conversion/run_clock.h"
#include "ai/conversion/run_progress.h"
#include "ai/destinations/destination.h"
#include "ai/destinations/resolve_destination.h"
#include "ai/gateway/request_settings.h"
#include "ai/keys/key_store.h"
#include "ai/providers/provider.h"
#include "core/base/error.h"
#include "core/vault/vault.h"

namespace mor::ai {

struct Gateway;

// Held by a run's task for its whole life; letting it go removes the run's
// entry, wakes every waiter on the registry and drops the gateway.
class RunRegistration {
 public:
  RunRegistration(std::string generation_id, std::shared_ptr<Gateway> gateway)
      : generation_id_(std::move(generation_id)), gateway_(std::move(gateway)) {}
  RunRegistration(RunRegistration&&) noexcept = default;
  RunRegistration& operator=(RunRegistration&& other) noexcept;
  RunRegistration(const RunRegistration&) = delete;
  RunRegistration& operator=(const RunRegistration&) = delete;
  ~RunRegistration() { release(); }

  void release();

 private:
  std::string generation_id_;
  std::shared_ptr<Gateway> gateway_;
};

// What a run's task is handed when it starts.
struct RunStart {
  RunRegistration registration;
  std::string generation_id;
  Destination destination;
  std::shared_ptr<Gateway> gateway;
  std::shared_ptr<const Provider> provider;
  CancelReceiver cancel;
};

struct ConversionSteps {
  // The conversion's check before and during a run: a reason word that
  // stops it, nothing when it may go on, or why it could not be read.
  using Preflight =
      std::function<Result<std::optional<std::string>>(const Vault&, std::string_view generation_id, const Destination&)>;
  // The run's task.
  using Run = std::function<asio::awaitable<void>(RunStart)>;

  Preflight preflight;
  Run run;
};

// Every run's reports go here; the application makes them events for the main window.
using ConversionProgress = RunProgressCallback;

struct RunEntry {
  Destination destination;
  std::shared_ptr<CancelSender> sender;
};

struct Gateway {
  asio::any_io_executor runtime;
  // The Anthropic client, the OpenAI client, then the compatible clients for lm_studio and openai_compatible.
  std::vector<std::shared_ptr<const Provider>> providers;
  RequestSettings settings;
  Vault vault;
  std::shared_ptr<KeyStore> key_store;
  ConversionProgress progress;
  AddressOverride address_override;
  ConversionSteps steps;
  const RunClock* clock = nullptr;  // the steady clock when none

  std::mutex registry_mutex;
  std::map<std::string, RunEntry, std::less<>> runs;  // guarded by registry_mutex
  bool closing = false;                               // guarded by registry_mutex
  std::condition_variable run_left;                   // each time an entry leaves `runs`
};

// Everything a gateway is built from.
struct GatewayParts {
  asio::any_io_executor runtime;
  std::vector<std::shared_ptr<const Provider>> providers;
  Vault vault;
  std::shared_ptr<KeyStore> key_store;
  ConversionProgress progress;
  AddressOverride address_override;
  ConversionSteps steps;
  const RunClock* clock = nullptr;
};

// The gateway, with its change listener on the vault (recheck_runs_on_change).
std::shared_ptr<Gateway> start_gateway(GatewayParts parts);

}  // namespace mor::ai
