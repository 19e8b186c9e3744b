/*
 * Sends stop reasons to registered runs, either by connection or after a change in the vault.
 * Nothing is removed here: a run reads the reason from its receiver and leaves the registry by
 * itself. The registry is read under registry_mutex, but a recheck runs its preflights without it.
 */
#include <vector>

#include "ai/gateway/gateway_runs.h"

namespace mor::ai {

namespace {

constexpr std::string_view kCheckFailed = "check_failed";

// What a run reads or is allowed by; a run's own records (generations) and
// the rest change nothing it depends on.
bool concerns_runs(ChangeEntity entity) {
  switch (entity) {
    case ChangeEntity::Context:
    case ChangeEntity::Entry:
    case ChangeEntity::Ref:
    case ChangeEntity::Exploration:
    case ChangeEntity::ExplorationNote:
    case ChangeEntity::AiPolicy:
    case ChangeEntity::AiGrant:
      return true;
    case ChangeEntity::Capture:
    case ChangeEntity::Checkpoint:
    case ChangeEntity::Link:
    case ChangeEntity::Folder:
    case ChangeEntity::ExplorationLink:
    case ChangeEntity::Generation:
      return false;
  }
  // Reached only by a value that is not listed above. It counts as relevant, because a needless
  // check costs less than a missed one.
  return true;
}

// The share of the sender keeps it valid when the run leaves the registry between the copy and the
// send.
struct RunCopy {
  std::string generation_id;
  Destination destination;
  std::shared_ptr<CancelSender> sender;
};

}  // namespace

void cancel_connection_runs(Gateway& gateway, std::string_view connection_id, std::string_view reason) {
  std::lock_guard lock(gateway.registry_mutex);
  for (auto& [generation_id, entry] : gateway.runs)
    if (entry.destination.connection_id == connection_id) entry.sender->send(reason);
}

std::optional<std::string> run_stop_reason(const Gateway& gateway, std::string_view generation_id,
                                           const Destination& destination) {
  if (!gateway.steps.preflight) return std::string(kCheckFailed);
  auto reason = gateway.steps.preflight(gateway.vault, generation_id, destination);
  if (!reason) return std::string(kCheckFailed);
  return std::move(*reason);
}

void recheck_runs_on_change(const std::weak_ptr<Gateway>& weak, const ChangeBatch& batch) {
  std::shared_ptr<Gateway> gateway = weak.lock();
  if (!gateway) return;
  if (!batch.overflow &&
      std::ranges::none_of(batch.events, [](const ChangeEvent& event) { return concerns_runs(event.entity); }))
    return;
  // Copied so that the lock is not held during the preflights, which would keep starts and ending
  // runs waiting.
  std::vector<RunCopy> runs;
  {
    std::lock_guard lock(gateway->registry_mutex);
    runs.reserve(gateway->runs.size());
    for (const auto& [generation_id, entry] : gateway->runs)
      runs.push_back({generation_id, entry.destination, entry.sender});
  }
  for (const RunCopy& run : runs)
    if (auto reason = run_stop_reason(*gateway, run.generation_id, run.destination)) run.sender->send(*reason);
}

}  // namespace mor::ai
