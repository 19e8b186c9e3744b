// Adding the search model: its files are fetched into the model folder, each
// under "{file}.part" until its SHA-256 digest is checked, and moved into
// place only then. A file already there with its size is hashed too and kept
// only when it is the file expected. The outcome is told through the model
// state; the index thread is woken once all files are in place.
#pragma once

#include <memory>

#include "knowledge/knowledge_indexer.h"

namespace mor {

enum class DownloadStart { Started, AlreadyRunning, AlreadyInstalled };

// The command's check-and-set under the state lock: a running download is
// left alone, a loaded model refuses, else the state becomes downloading (no
// error, 0 bytes).
DownloadStart begin_model_download(KnowledgeIndexer& indexer);

// The download itself, blocking; its failures become the failed state's error.
void download_search_model(KnowledgeIndexer& indexer);

// begin_model_download, then the download on a thread of its own when it started.
DownloadStart start_model_download(const std::shared_ptr<KnowledgeIndexer>& indexer);

}  // namespace mor
