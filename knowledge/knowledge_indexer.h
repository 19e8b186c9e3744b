// The shared state of the Knowledge index and its search model, made once at
// start-up and kept for the whole run: where the model stands, the download's
// byte counter, the wake flag of the index thread and the thread itself.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/changes/change_batch.h"
#include "core/services/knowledge/index_pass.h"
#include "core/vault/vault.h"
#include "embed/model_files.h"

namespace mor {

enum class ModelStateWord : uint8_t { Missing = 0, Downloading = 1, Ready = 2, Failed = 3 };

std::string_view model_state_word(ModelStateWord word);

// Where the search model stands, as one copy.
struct ModelState {
  ModelStateWord state = ModelStateWord::Missing;
  std::optional<std::string> error;  // the last download or load failure
  uint64_t downloaded = 0;           // bytes counted in the current download
  static constexpr uint64_t total = embed::MODEL_FILES_TOTAL_SIZE;
};

// One file the download fetches and checks; the program's are MODEL_FILES.
struct DownloadFile {
  std::string name;
  uint64_t size = 0;
  std::string sha256;  // 64 lower-case hex digits
};
std::vector<DownloadFile> model_download_files();

struct KnowledgeIndexer {
  KnowledgeIndexer(std::filesystem::path folder, Vault v) : model_folder(std::move(folder)), vault(std::move(v)) {}

  const std::filesystem::path model_folder;
  const Vault vault;
  // The download's base address when MOR_EMBED_BASE_URL is taken (no trailing "/"); none: the model hub.
  std::optional<std::string> download_base;
  std::vector<DownloadFile> download_files = model_download_files();

  std::mutex state_mutex;  // guards state and error
  ModelStateWord state = ModelStateWord::Missing;
  std::optional<std::string> error;
  std::atomic<uint64_t> downloaded{0};

  std::mutex wake_mutex;  // guards wake and the setting of stopping
  bool wake = true;       // set at creation, so the first pass starts without waiting
  std::condition_variable wake_signal;
  // Set once when the program ends: the thread finishes the pass it is in and returns.
  std::atomic<bool> stopping{false};

  std::mutex thread_mutex;  // guards thread
  std::thread thread;       // the index thread once started; joined by stop_knowledge_index

  // The thread's waits: at most this long for a wake, and this long between passes while notes wait.
  std::chrono::milliseconds idle_wait{4000};
  std::chrono::milliseconds pass_gap{40};
  // How the thread waits between passes; sleeping unless a test counts.
  std::function<void(std::chrono::milliseconds)> pause;
  // Where the thread's failures are written; standard error unless a test listens.
  std::function<void(std::string_view line)> log;
  // What the last pass with nothing to do saw; the index thread's alone.
  std::optional<IndexIdleMark> idle_mark;
};

void wake_index(KnowledgeIndexer& indexer);
void set_model_state(KnowledgeIndexer& indexer, ModelStateWord state, std::optional<std::string> error);
// The word, the error and the byte counter as they stand.
ModelState read_model_state(KnowledgeIndexer& indexer);

// The change listener: one wake for a batch holding a notebook or note event, nothing for any other.
void wake_on_notebook_change(KnowledgeIndexer& indexer, const ChangeBatch& batch);

}  // namespace mor
