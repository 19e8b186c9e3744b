/*
 * Holds the operations that several threads may run on one KnowledgeIndexer. The model's word and
 * error pass under state_mutex, the wake flag under wake_mutex, and the byte counter is atomic; no
 * function here holds both locks. A change batch becomes a wake through wake_index, which sets the
 * flag before it signals.
 */
#include "knowledge/knowledge_indexer.h"

#include <algorithm>

namespace mor {

// A digest that is not there could never be compared.
static_assert(std::ranges::all_of(embed::MODEL_FILES, [](const embed::ModelFile& f) { return f.sha256.size() == 64; }));

std::string_view model_state_word(ModelStateWord word) {
  switch (word) {
    case ModelStateWord::Missing: return "missing";
    case ModelStateWord::Downloading: return "downloading";
    case ModelStateWord::Ready: return "ready";
    case ModelStateWord::Failed: return "failed";
  }
  return "missing";
}

std::vector<DownloadFile> model_download_files() {
  std::vector<DownloadFile> out;
  out.reserve(embed::MODEL_FILES.size());
  for (const auto& f : embed::MODEL_FILES) out.push_back({std::string(f.name), f.size, std::string(f.sha256)});
  return out;
}

void wake_index(KnowledgeIndexer& indexer) {
  {
    // Setting the flag under the lock keeps a waiter from missing it between its test and its
    // sleep. Wakes that come before the flag is cleared merge into one.
    std::lock_guard lock(indexer.wake_mutex);
    indexer.wake = true;
  }
  indexer.wake_signal.notify_one();
}

void set_model_state(KnowledgeIndexer& indexer, ModelStateWord state, std::optional<std::string> error) {
  std::lock_guard lock(indexer.state_mutex);
  indexer.state = state;
  indexer.error = std::move(error);
}

ModelState read_model_state(KnowledgeIndexer& indexer) {
  ModelState out;
  {
    std::lock_guard lock(indexer.state_mutex);
    out.state = indexer.state;
    out.error = indexer.error;
  }
  // Read outside the lock, so the count may be slightly newer than the word beside it.
  out.downloaded = indexer.downloaded.load();
  return out;
}

void wake_on_notebook_change(KnowledgeIndexer& indexer, const ChangeBatch& batch) {
  bool notebooks = std::ranges::any_of(batch.events, [](const ChangeEvent& e) {
    return e.entity == ChangeEntity::Exploration || e.entity == ChangeEntity::ExplorationNote;
  });
  if (notebooks) wake_index(indexer);
}

}  // namespace mor
