#include "knowledge/run_knowledge_index.h"

#include <cstdio>
#include <thread>

#include "core/changes/notify.h"
#include "core/services/knowledge/index_passes.h"
#include "core/vault/embedder_slot.h"
#include "embed/bert_embedder.h"
#include "embed/load_model.h"

namespace mor {

namespace {

void log_line(KnowledgeIndexer& indexer, const std::string& line) {
  if (indexer.log) {
    indexer.log(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

// Loads the model when none is loaded and its files are complete; a failed load is tried at the next turn.
void load_model_when_due(KnowledgeIndexer& indexer) {
  EmbedderSlot& slot = *indexer.vault.embedder_slot;
  if (current_embedder(slot) || !embed::model_files_complete(indexer.model_folder)) return;
  auto model = embed::load_model(indexer.model_folder);
  if (!model) {
    set_model_state(indexer, ModelStateWord::Failed, model.error());
    return;
  }
  put_embedder(slot, embed::make_embedder(std::move(*model)));
  set_model_state(indexer, ModelStateWord::Ready, std::nullopt);
}

}  // namespace

void wait_for_wake(KnowledgeIndexer& indexer) {
  std::unique_lock lock(indexer.wake_mutex);
  // A timeout or a spurious wake counts like a wake.
  if (!indexer.wake && !indexer.stopping) indexer.wake_signal.wait_for(lock, indexer.idle_wait);
  indexer.wake = false;
}

void index_turn(KnowledgeIndexer& indexer) {
  {
    std::lock_guard lock(indexer.state_mutex);
    if (indexer.state == ModelStateWord::Downloading) return;
  }
  if (indexer.stopping) return;
  load_model_when_due(indexer);
  // The next pass's notes are embedded while one is written and during the gap; a stop drops them.
  IndexPasses passes(indexer.vault);
  while (!indexer.stopping) {
    auto embedder = current_embedder(*indexer.vault.embedder_slot);
    if (!embedder) return;
    auto pass = passes.run(embedder, indexer.idle_mark);
    if (!pass) {
      log_line(indexer, "[moraine] search index: " + pass.error().display());
      return;
    }
    if (pass->notes == 0 || pass->counts.pending() <= 0) return;
    if (indexer.pause) {
      indexer.pause(indexer.pass_gap);
    } else {
      std::this_thread::sleep_for(indexer.pass_gap);
    }
  }
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the thread keeps the indexer alive for as long as it runs.
void run_knowledge_index(std::shared_ptr<KnowledgeIndexer> indexer) {
  while (!indexer->stopping) {
    wait_for_wake(*indexer);
    index_turn(*indexer);
  }
}

void stop_knowledge_index(KnowledgeIndexer& indexer) {
  {
    std::lock_guard lock(indexer.wake_mutex);
    indexer.stopping = true;
  }
  indexer.wake_signal.notify_all();
  std::lock_guard lock(indexer.thread_mutex);
  if (indexer.thread.joinable()) indexer.thread.join();
}

std::shared_ptr<KnowledgeIndexer> start_knowledge_index(const Vault& vault, std::filesystem::path model_folder,
                                                        std::optional<std::string> download_base,
                                                        std::chrono::milliseconds idle_wait) {
  auto indexer = std::make_shared<KnowledgeIndexer>(std::move(model_folder), vault);
  indexer->download_base = std::move(download_base);
  indexer->idle_wait = idle_wait;
  // The vault must not keep its indexer alive: the indexer holds the vault, and the two would never go.
  add_change_listener(*vault.shared, [weak = std::weak_ptr<KnowledgeIndexer>(indexer)](const ChangeBatch& batch) {
    if (auto live = weak.lock()) wake_on_notebook_change(*live, batch);
  });
  std::lock_guard lock(indexer->thread_mutex);
  indexer->thread = std::thread(run_knowledge_index, indexer);
  return indexer;
}

}  // namespace mor
