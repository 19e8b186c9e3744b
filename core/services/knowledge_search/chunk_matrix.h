// The search model's chunk vectors held in memory: one contiguous float
// matrix, a row a stored chunk of the model and length in the order of its
// rowid, as the vector statement reads them. A search loads it once; the index
// pass's own writes keep it (the rows of the notes it wrote or swept read
// again); a new model or a rebuild drops it. A search scores every row that is
// current in one pass over the matrix.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/sql/connection.h"
#include "core/vault/vault.h"

namespace mor {

struct ChunkMatrix {
  struct Row {
    int64_t rowid = 0;
    std::string note_id;
    std::string notebook_id;
    int64_t ordinal = 0;
    int64_t note_rev = 0;
    int64_t notebook_rev = 0;
    size_t floats = 0;  // the floats the stored vector holds, at most `dims`
  };
  // Rows lie in blocks of eight, float by float: float i of the block's row r
  // at block[i * 8 + r], so that a search scores a block's eight rows side by
  // side with one contiguous load a float.
  static constexpr size_t kBlockRows = 8;

  std::string model_id;
  size_t dims = 0;
  uint64_t version = 0;       // new for every load and every change of the rows, never used twice
  std::vector<Row> rows;      // by rowid
  std::vector<float> values;  // the blocks; the last one's places past the rows are no row's

  float& at(size_t row, size_t i) { return values[offset(row, i)]; }
  float at(size_t row, size_t i) const { return values[offset(row, i)]; }
  const float* block(size_t first_row) const { return values.data() + first_row * dims; }
  // Room for `n` rows, whole blocks.
  void hold_rows(size_t n) { values.resize((n + kBlockRows - 1) / kBlockRows * kBlockRows * dims); }
  size_t bytes() const;  // the memory the rows and the matrix hold

 private:
  size_t offset(size_t row, size_t i) const {
    return (row / kBlockRows) * kBlockRows * dims + i * kBlockRows + row % kBlockRows;
  }
};

struct HeldNotes;
struct RowNotes;

struct ChunkMatrixHolder {
  std::shared_mutex lock;  // shared while a search scores, alone while rows change
  std::optional<ChunkMatrix> matrix;
  // What searches hold of the notes (held_notes.h), and the index writes told so far.
  std::mutex notes_lock;
  std::shared_ptr<const HeldNotes> notes;
  std::atomic<uint64_t> index_writes{0};
  // Each row's note and whether it is current, for one matrix version and one HeldNotes (row_notes.h).
  std::mutex row_notes_lock;
  std::shared_ptr<const RowNotes> row_notes;
};

// The slot's holder, made on first use.
std::shared_ptr<ChunkMatrixHolder> chunk_matrix_holder(EmbedderSlot& slot);

// Runs `use` on the matrix of the model and length, loaded first on the
// caller's connection (inside its read) when the slot holds none of them.
// `writes_before` is the count of told index writes taken before that read
// began: a matrix loaded after a later write was told is used for this call
// only, since that write's refresh found nothing to keep current.
Status with_chunk_matrix(EmbedderSlot& slot, sql::Connection& conn, std::string_view model_id, size_t dims,
                         const std::function<Status(const ChunkMatrix&)>& use,
                         std::optional<uint64_t> writes_before = std::nullopt);
// After a commit of the index pass for the model: the rows of these notes read
// again on the connection, when the slot holds a matrix of the model.
Status refresh_chunk_matrix(EmbedderSlot& slot, sql::Connection& conn, std::string_view model_id,
                            const std::vector<std::string>& note_ids);
// A new model or a rebuild: the next search loads the matrix afresh.
void drop_chunk_matrix(EmbedderSlot& slot);
// The bytes of the matrix the slot holds, 0 for none.
size_t chunk_matrix_bytes(EmbedderSlot& slot);

}  // namespace mor
