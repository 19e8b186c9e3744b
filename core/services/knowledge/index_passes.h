// Index passes that overlap, so that an index catching up keeps its workers
// busy: while one pass waits for its last notes, is written and sits out the
// gap before the next, the workers already embed the notes of the next pass,
// read ahead. Passes still commit one at a time and in order, each with its
// own notes in their order in one transaction, and a pass with a note that
// fails writes nothing. Notes read ahead under one model are dropped when the
// next pass comes with another.
#pragma once

#include <memory>
#include <optional>

#include "core/base/error.h"
#include "core/services/knowledge/embed_workers.h"
#include "core/services/knowledge/index_pass.h"
#include "core/vault/vault.h"
#include "embed/embedder.h"

namespace mor {

struct PassReading;

class IndexPasses {
 public:
  // Embeds on up to kEmbedThreads threads (no more than the processors); without `read_ahead`, one pass at a time.
  explicit IndexPasses(Vault vault, bool read_ahead = true);
  // The notes read ahead are dropped; the encodes under way are finished first.
  ~IndexPasses();
  IndexPasses(const IndexPasses&) = delete;
  IndexPasses& operator=(const IndexPasses&) = delete;

  // One pass, as run_index_pass; when it has notes, the next pass's are read
  // and queued behind them before it waits for its own.
  Result<IndexPassResult> run(const std::shared_ptr<const embed::Embedder>& embedder,
                              std::optional<IndexIdleMark>& idle);

 private:
  struct Batch;
  std::shared_ptr<Batch> start(const std::shared_ptr<const embed::Embedder>& embedder, PassReading reading);
  Status finish(Batch& batch);
  void drop_ahead();

  const Vault vault_;
  const bool read_ahead_;
  std::shared_ptr<Batch> ahead_;
  EmbedWorkers workers_;  // last: its threads end before the rest goes
};

}  // namespace mor
