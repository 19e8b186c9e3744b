// The Knowledge index thread: it sleeps until a notebook or note changes, a
// download ends or a rebuild asks (or 4 seconds pass), loads the search model
// once its files are complete, and then runs index passes 40 ms apart while
// notes remain unindexed, the next pass's notes embedding while one is written
// and through the gap, so that no worker waits on them. Failures are logged and the next wake tries again.
// Nothing runs while the model is downloading. It runs until the program
// stops it, before the vault closes, so that no pass outlives the vault or
// meets the process's statics being destroyed.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "knowledge/knowledge_indexer.h"

namespace mor {

// Waits for the wake flag (at most `idle_wait`) and clears it.
void wait_for_wake(KnowledgeIndexer& indexer);
// What follows one wait: the model's load when it is due, then the passes.
void index_turn(KnowledgeIndexer& indexer);
// Turns until `stopping` is set.
void run_knowledge_index(std::shared_ptr<KnowledgeIndexer> indexer);

// Makes the indexer over the open vault (model missing, no error, 0 bytes,
// the wake flag set), registers its change listener, and starts the thread.
std::shared_ptr<KnowledgeIndexer> start_knowledge_index(const Vault& vault, std::filesystem::path model_folder,
                                                        std::optional<std::string> download_base,
                                                        std::chrono::milliseconds idle_wait = std::chrono::seconds(4));

// Asks the thread to stop, wakes it and waits for it: a pass under way is
// finished first, no new one starts. Safe to call more than once, and on an
// indexer whose thread never started.
void stop_knowledge_index(KnowledgeIndexer& indexer);

}  // namespace mor
