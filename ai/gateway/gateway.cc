/*
 * Builds the gateway and keeps its run registry in step with the runs' lifetimes. start_gateway
 * moves the parts in and registers the vault listener last, when the gateway is complete.
 */
#include "ai/gateway/gateway.h"

#include "ai/gateway/gateway_runs.h"
#include "core/changes/notify.h"

namespace mor::ai {

RunRegistration& RunRegistration::operator=(RunRegistration&& other) noexcept {
  if (this != &other) {
    // Must come before the members are overwritten, or the entry of the run held so far would stay
    // in the registry.
    release();
    generation_id_ = std::move(other.generation_id_);
    gateway_ = std::move(other.gateway_);
  }
  return *this;
}

void RunRegistration::release() {
  // A registration that was moved from or already released has no gateway, so a second call does
  // nothing.
  if (!gateway_) return;
  std::shared_ptr<CancelSender> sender;  // dropped after the lock is let go
  {
    std::lock_guard lock(gateway_->registry_mutex);
    auto it = gateway_->runs.find(generation_id_);
    if (it != gateway_->runs.end()) {
      sender = std::move(it->second.sender);
      gateway_->runs.erase(it);
    }
  }
  gateway_->run_left.notify_all();
  gateway_.reset();
}

std::shared_ptr<Gateway> start_gateway(GatewayParts parts) {
  auto gateway = std::make_shared<Gateway>();
  gateway->runtime = std::move(parts.runtime);
  gateway->providers = std::move(parts.providers);
  gateway->vault = std::move(parts.vault);
  gateway->key_store = std::move(parts.key_store);
  gateway->progress = std::move(parts.progress);
  gateway->address_override = std::move(parts.address_override);
  gateway->steps = std::move(parts.steps);
  gateway->clock = parts.clock;
  // A shared pointer in the listener would keep the gateway alive for as long as the listener
  // exists.
  std::weak_ptr<Gateway> weak = gateway;
  add_change_listener(*gateway->vault.shared, [weak](const ChangeBatch& batch) { recheck_runs_on_change(weak, batch); });
  return gateway;
}

}  // namespace mor::ai
