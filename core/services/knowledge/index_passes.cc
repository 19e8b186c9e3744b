#include "core/services/knowledge/index_passes.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include "core/services/knowledge/pass_steps.h"

namespace mor {

// A pass read and queued: its notes are embedded by the workers, each into its own place.
struct IndexPasses::Batch {
  std::shared_ptr<const embed::Embedder> embedder;
  PassReading reading;
  std::vector<Status> outcomes;
  std::atomic<bool> dropped{false};
  std::mutex mutex;  // guards left
  std::condition_variable done;
  size_t left = 0;
};

namespace {

unsigned embed_threads() { return std::clamp(std::thread::hardware_concurrency(), 1u, kEmbedThreads); }

}  // namespace

IndexPasses::IndexPasses(Vault vault, bool read_ahead)
    : vault_(std::move(vault)), read_ahead_(read_ahead), workers_(embed_threads()) {}

IndexPasses::~IndexPasses() { drop_ahead(); }

std::shared_ptr<IndexPasses::Batch> IndexPasses::start(const std::shared_ptr<const embed::Embedder>& embedder,
                                                       PassReading reading) {
  auto batch = std::make_shared<Batch>();
  batch->embedder = embedder;
  batch->reading = std::move(reading);
  batch->outcomes.resize(batch->reading.notes.size());
  batch->left = batch->reading.notes.size();
  for (size_t i = 0; i < batch->reading.notes.size(); ++i) {
    workers_.add([batch, i] {
      if (!batch->dropped) batch->outcomes[i] = embed_note(batch->reading.notes[i], *batch->embedder);
      std::lock_guard lock(batch->mutex);
      if (--batch->left == 0) batch->done.notify_all();
    });
  }
  return batch;
}

// Waits for the batch's notes; the first that failed, in the pass's order, is the pass's failure.
Status IndexPasses::finish(Batch& batch) {
  for (;;) {
    {
      std::unique_lock lock(batch.mutex);
      if (batch.left == 0) break;
    }
    if (workers_.run_one_here()) continue;
    std::unique_lock lock(batch.mutex);
    batch.done.wait(lock, [&] { return batch.left == 0; });
  }
  for (auto& outcome : batch.outcomes) MOR_TRY(outcome);
  return {};
}

void IndexPasses::drop_ahead() {
  if (ahead_) ahead_->dropped = true;
  ahead_.reset();
}

Result<IndexPassResult> IndexPasses::run(const std::shared_ptr<const embed::Embedder>& embedder,
                                         std::optional<IndexIdleMark>& idle) {
  const std::string model_id = embedder->model_id();
  std::shared_ptr<Batch> current;
  if (ahead_ && ahead_->reading.model_id == model_id) {
    current = std::exchange(ahead_, nullptr);
  } else {
    drop_ahead();
    MOR_ASSIGN(PassReading reading, read_pass(vault_, model_id, idle, {}));
    if (reading.still) return IndexPassResult{0, idle->counts};
    current = start(embedder, std::move(reading));
  }
  // A reading ahead that fails is left to the next pass, which reads again and reports it.
  if (read_ahead_ && !current->reading.notes.empty()) {
    std::unordered_set<std::string> held;
    for (const auto& note : current->reading.notes) held.insert(note.note_id);
    auto next = read_pass(vault_, model_id, std::nullopt, held);
    if (next && !next->notes.empty()) ahead_ = start(embedder, std::move(*next));
  }
  MOR_TRY(finish(*current));
  return write_pass(vault_, *embedder, current->reading, idle);
}

Result<IndexPassResult> run_index_pass(const Vault& vault, const embed::Embedder& embedder) {
  std::optional<IndexIdleMark> none;
  return run_index_pass(vault, embedder, none);
}

Result<IndexPassResult> run_index_pass(const Vault& vault, const embed::Embedder& embedder,
                                       std::optional<IndexIdleMark>& idle) {
  // The pass ends before it returns: the caller's model outlives every use of it.
  const std::shared_ptr<const embed::Embedder> borrowed(std::shared_ptr<const embed::Embedder>(), &embedder);
  IndexPasses pass(vault, false);
  return pass.run(borrowed, idle);
}

}  // namespace mor
