/*
 * Holds one matrix of vectors per slot, for one model and length, and shares it between searches.
 * with_chunk_matrix loads it when needed and runs the caller's function under the holder's lock;
 * refresh_chunk_matrix patches the rows of given notes in place; drop_chunk_matrix empties the
 * holder. Rows stay in ascending rowid, and a row's entry in `rows` and its floats in `values`
 * share one index, so they must move together. The count of told index writes decides whether a
 * newly loaded matrix may be kept.
 */
#include "core/services/knowledge_search/chunk_matrix.h"

#include <algorithm>
#include <bit>
#include <mutex>
#include <unordered_map>

#include "core/base/json.h"

namespace mor {

namespace {

// One counter for all slots, so a matrix loaded after a drop cannot repeat the version of an
// earlier one.
std::atomic<uint64_t> matrix_versions{0};

// read_rows takes the columns by position, so the order here and there must agree. Callers append
// their own conditions and order.
constexpr std::string_view kRowColumns = "SELECT rowid, note_id, notebook_id, ordinal, note_rev, notebook_rev, vector "
                                         "FROM knowledge_chunks WHERE model_id = ?1 AND dims = ?2";

struct ReadRow {
  ChunkMatrix::Row row;
  std::vector<float> floats;
};

// The rows a statement of kRowColumns gives, in its order; a vector longer than `dims` keeps its first floats.
Result<std::vector<ReadRow>> read_rows(sql::Statement& st, size_t dims) {
  std::vector<ReadRow> out;
  for (;;) {
    MOR_ASSIGN(bool row, st.step());
    if (!row) return out;
    ReadRow r;
    MOR_ASSIGN(r.row.rowid, st.integer(0));
    MOR_ASSIGN(r.row.note_id, st.text(1));
    MOR_ASSIGN(r.row.notebook_id, st.text(2));
    MOR_ASSIGN(r.row.ordinal, st.integer(3));
    MOR_ASSIGN(r.row.note_rev, st.integer(4));
    MOR_ASSIGN(r.row.notebook_rev, st.integer(5));
    MOR_ASSIGN(auto bytes, st.blob(6));
    // Leftover bytes that make no whole float are ignored: 30 bytes with `dims` 8 give 7 floats.
    r.row.floats = std::min(bytes.size() / sizeof(float), dims);
    r.floats.resize(r.row.floats);
    for (size_t i = 0; i < r.row.floats; ++i) {
      const unsigned char* p = bytes.data() + i * sizeof(float);
      uint32_t bits = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
      r.floats[i] = std::bit_cast<float>(bits);
    }
    out.push_back(std::move(r));
  }
}

// Places past a short vector are set to zero, since they may still hold the floats of a row that
// lay there before. The caller makes the room first with hold_rows.
void put_floats(ChunkMatrix& m, size_t at, const std::vector<float>& floats) {
  for (size_t i = 0; i < m.dims; ++i) m.at(at, i) = i < floats.size() ? floats[i] : 0.0f;
}

// A row's floats are not contiguous, so they are moved one by one. With `dims` 4, float 2 of row 9
// lies at 1 * 8 * 4 + 2 * 8 + 1 = 49.
void move_floats(ChunkMatrix& m, size_t from, size_t to) {
  for (size_t i = 0; i < m.dims; ++i) m.at(to, i) = m.at(from, i);
}

Result<ChunkMatrix> load(sql::Connection& conn, std::string_view model_id, size_t dims) {
  MOR_ASSIGN(auto st, conn.cached(std::string(kRowColumns) + " ORDER BY rowid"));
  st.bind(1, model_id).bind(2, static_cast<int64_t>(dims));
  MOR_ASSIGN(auto rows, read_rows(st, dims));
  ChunkMatrix m{std::string(model_id), dims, ++matrix_versions, {}, {}};
  m.rows.reserve(rows.size());
  // Whole blocks: ten rows take sixteen places.
  m.hold_rows(rows.size());
  for (auto& r : rows) {
    put_floats(m, m.rows.size(), r.floats);
    m.rows.push_back(std::move(r.row));
  }
  return m;
}

}  // namespace

std::shared_ptr<ChunkMatrixHolder> chunk_matrix_holder(EmbedderSlot& slot) {
  // The slot's mutex covers only the making and copying of the pointer; the matrix itself is
  // guarded by the holder's own lock.
  std::lock_guard lock(slot.mutex);
  if (!slot.vectors) slot.vectors = std::make_shared<ChunkMatrixHolder>();
  return slot.vectors;
}

size_t ChunkMatrix::bytes() const {
  // Capacities rather than sizes, so room kept after rows have left is counted too.
  size_t n = values.capacity() * sizeof(float) + rows.capacity() * sizeof(Row);
  for (const Row& r : rows) n += r.note_id.capacity() + r.notebook_id.capacity();
  return n;
}

Status with_chunk_matrix(EmbedderSlot& slot, sql::Connection& conn, std::string_view model_id, size_t dims,
                         const std::function<Status(const ChunkMatrix&)>& use, std::optional<uint64_t> writes_before) {
  auto holder = chunk_matrix_holder(slot);
  auto held = [&] { return holder->matrix && holder->matrix->model_id == model_id && holder->matrix->dims == dims; };
  {
    std::shared_lock lock(holder->lock);
    // `use` runs with the lock held, so it must not load, refresh or drop the matrix of the same
    // slot: the lock is not recursive.
    if (held()) return use(*holder->matrix);
  }
  // A shared lock cannot be turned into an exclusive one, so another caller may load the matrix in
  // between; hence the second check.
  std::unique_lock lock(holder->lock);
  if (!held()) {
    MOR_ASSIGN(ChunkMatrix loaded, load(conn, model_id, dims));
    // The index pass tells its write before it refreshes: a write told since this read began may be missing
    // from the rows just loaded, and its refresh has already passed.
    if (writes_before && *writes_before != holder->index_writes.load()) return use(loaded);
    holder->matrix = std::move(loaded);
  }
  return use(*holder->matrix);
}

Status refresh_chunk_matrix(EmbedderSlot& slot, sql::Connection& conn, std::string_view model_id,
                            const std::vector<std::string>& note_ids) {
  auto holder = chunk_matrix_holder(slot);
  std::unique_lock lock(holder->lock);
  if (!holder->matrix || holder->matrix->model_id != model_id || note_ids.empty()) return {};
  ChunkMatrix& m = *holder->matrix;
  MOR_ASSIGN(auto st, conn.cached(std::string(kRowColumns) +
                                  " AND note_id IN (SELECT value FROM json_each(?3)) ORDER BY rowid"));
  // The ids travel as one JSON array, so a single cached statement serves a list of whatever
  // length.
  st.bind(1, model_id).bind(2, static_cast<int64_t>(m.dims)).bind(3, dump_compact(Json(note_ids)));
  MOR_ASSIGN(auto fresh, read_rows(st, m.dims));
  m.version = ++matrix_versions;
  std::unordered_map<int64_t, ReadRow*> by_rowid;
  // These point into `fresh`, which must not grow or be reordered from here on.
  for (auto& r : fresh) by_rowid.emplace(r.row.rowid, &r);
  const std::unordered_map<std::string, bool> touched = [&] {
    std::unordered_map<std::string, bool> t;
    for (const auto& id : note_ids) t.emplace(id, true);
    return t;
  }();
  // A row still stored keeps its place; a row gone leaves; a new one comes last, as its rowid does.
  size_t kept = 0;
  for (size_t i = 0; i < m.rows.size(); ++i) {
    if (touched.contains(m.rows[i].note_id)) {
      auto found = by_rowid.find(m.rows[i].rowid);
      if (found == by_rowid.end()) continue;
      m.rows[i] = found->second->row;
      put_floats(m, i, found->second->floats);
      // What is left in the map after the loop is the rows the matrix did not have, which are
      // added at the end.
      by_rowid.erase(found);
    }
    // Closes the gaps in place: if rowids 3, 5 and 8 are held and 5 is gone, 8 moves from place 2
    // to place 1 and `kept` ends at 2.
    if (kept != i) {
      m.rows[kept] = std::move(m.rows[i]);
      move_floats(m, i, kept);
    }
    ++kept;
  }
  m.rows.resize(kept);
  m.hold_rows(kept);
  for (auto& r : fresh) {
    if (!by_rowid.contains(r.row.rowid)) continue;
    if (!m.rows.empty() && r.row.rowid < m.rows.back().rowid) {
      holder->matrix.reset();  // a rowid used again out of order: the next search reads the rows afresh
      return {};
    }
    m.hold_rows(m.rows.size() + 1);
    put_floats(m, m.rows.size(), r.floats);
    m.rows.push_back(std::move(r.row));
  }
  return {};
}

void drop_chunk_matrix(EmbedderSlot& slot) {
  auto holder = chunk_matrix_holder(slot);
  // Counted before waiting for the lock: a load under way that was given an earlier count either
  // sees the new one and is not kept, or is kept and then reset below.
  ++holder->index_writes;
  std::unique_lock lock(holder->lock);
  holder->matrix.reset();
}

size_t chunk_matrix_bytes(EmbedderSlot& slot) {
  auto holder = chunk_matrix_holder(slot);
  std::shared_lock lock(holder->lock);
  return holder->matrix ? holder->matrix->bytes() : 0;
}

}  // namespace mor
