/*
 * Reads and updates the rows of synthesis_chunks, one for each attempt at a request, through
 * cached SQL statements. The queries take a plain connection; the two that end or save work run
 * inside a write transaction. The status 'streaming' ties the writers together: a save touches a
 * row only while it has that status, and a stop takes it away, so text arriving after a stop is
 * dropped. stop_conversion is a thin wrapper that opens its own transaction around
 * stop_running_generations, which callers already inside a write use directly.
 */
#include "core/services/conversion/chunks.h"

#include "core/base/words.h"
#include "core/services/conversion/generation.h"

namespace mor {

namespace {

// The words stand in the order of the enumerators, so a new enumerator needs its word at the same
// position. Some of them are also spelled out in the SQL below, such as 'streaming' and
// 'complete', and have to change together with these.
constexpr std::string_view kStageWords[] = {"map", "reduce", "write"};
constexpr std::string_view kChunkStatusWords[] = {"pending", "streaming", "complete", "failed", "stopped"};

template <class E, size_t N>
Result<E> read_word(const sql::Statement& row, int col, const std::string_view (&words)[N], std::string_view type) {
  MOR_ASSIGN(std::string word, row.text(col));
  // A word outside the table becomes a conversion error for this column instead of a default
  // value, so a damaged row is never taken for a valid stage or status.
  auto value = enum_from_word<E>(words, word);
  if (!value) return fail(sql::conversion_error(col, "invalid input: unknown " + std::string(type) + ": " + word));
  return *value;
}

}  // namespace

std::string_view chunk_stage_word(ChunkStage stage) { return enum_word(kStageWords, stage); }
std::string_view chunk_status_word(ChunkStatus status) { return enum_word(kChunkStatusWords, status); }

Result<std::vector<SynthesisChunk>> load_synthesis_chunks(sql::Connection& conn, std::string_view generation_id) {
  // Stage is not part of the ordering, so rows that share level, ordinal and attempt but differ in
  // stage come in no fixed order.
  MOR_ASSIGN(auto stmt, conn.cached("SELECT id, stage, level, ordinal, attempt, members, output, status, model, "
                                    "input_tokens, output_tokens, input_hash FROM synthesis_chunks "
                                    "WHERE generation_id = ?1 ORDER BY level, ordinal, attempt"));
  stmt.bind(1, generation_id);
  std::vector<SynthesisChunk> chunks;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return chunks;
    SynthesisChunk c;
    MOR_ASSIGN(c.id, stmt.text(0));
    MOR_ASSIGN(c.stage, read_word<ChunkStage>(stmt, 1, kStageWords, "ChunkStage"));
    MOR_ASSIGN(c.level, stmt.integer(2));
    MOR_ASSIGN(c.ordinal, stmt.integer(3));
    MOR_ASSIGN(c.attempt, stmt.integer(4));
    MOR_ASSIGN(c.members, stmt.text(5));
    MOR_ASSIGN(c.output, stmt.text(6));
    MOR_ASSIGN(c.status, read_word<ChunkStatus>(stmt, 7, kChunkStatusWords, "ChunkStatus"));
    MOR_ASSIGN(c.model, stmt.text(8));
    // A NULL count stays an empty optional, which keeps "not reported" apart from a count of zero.
    MOR_ASSIGN(c.input_tokens, stmt.optional_integer(9));
    MOR_ASSIGN(c.output_tokens, stmt.optional_integer(10));
    MOR_ASSIGN(c.input_hash, stmt.text(11));
    chunks.push_back(std::move(c));
  }
}

Result<bool> streaming_chunk_exists(sql::Connection& conn, std::string_view generation_id) {
  MOR_ASSIGN(auto stmt, conn.cached("SELECT EXISTS (SELECT 1 FROM synthesis_chunks WHERE generation_id = ?1 "
                                    "AND status = 'streaming')"));
  stmt.bind(1, generation_id);
  // SELECT EXISTS gives exactly one row, so only a failure of the step matters here, not whether a
  // row came.
  MOR_TRY(stmt.step());
  return stmt.flag(0);
}

Result<int64_t> next_chunk_attempt(sql::Connection& conn, std::string_view generation_id, ChunkStage stage,
                                   int64_t level, int64_t ordinal) {
  // Attempts count whatever their status: after attempts 1 and 2 the answer is 3, and with no row
  // MAX is NULL and gives 0 + 1 = 1. Nothing is reserved, so a second call before the row is
  // inserted returns the same number.
  MOR_ASSIGN(auto stmt, conn.cached("SELECT COALESCE(MAX(attempt), 0) + 1 FROM synthesis_chunks "
                                    "WHERE generation_id = ?1 AND stage = ?2 AND level = ?3 AND ordinal = ?4"));
  stmt.bind(1, generation_id).bind(2, chunk_stage_word(stage)).bind(3, level).bind(4, ordinal);
  MOR_TRY(stmt.step());
  return stmt.integer(0);
}

Result<std::optional<ReusedOutput>> reuse_chunk_output(sql::Connection& conn, std::string_view input_hash,
                                                       ChunkStage stage) {
  // The generation is left out of the filter on purpose of reuse across conversions. The rowid
  // settles ties between rows created at the same time.
  MOR_ASSIGN(auto stmt, conn.cached("SELECT output, model FROM synthesis_chunks WHERE input_hash = ?1 AND stage = ?2 "
                                    "AND status = 'complete' AND output <> '' "
                                    "ORDER BY created_at DESC, rowid DESC LIMIT 1"));
  stmt.bind(1, input_hash).bind(2, chunk_stage_word(stage));
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return std::optional<ReusedOutput>{};
  ReusedOutput reused;
  MOR_ASSIGN(reused.output, stmt.text(0));
  MOR_ASSIGN(reused.model, stmt.text(1));
  return std::optional<ReusedOutput>(std::move(reused));
}

Result<int64_t> stop_running_generations(WriteTx& tx, const std::optional<std::string>& generation_id,
                                         std::string_view reason) {
  // The ids are collected first, so the SELECT has ended before the updates below change the
  // status it filters on.
  std::vector<std::string> running;
  {
    MOR_ASSIGN(auto stmt, tx.conn.cached("SELECT id FROM exploration_generations "
                                         "WHERE status = 'running' AND (?1 IS NULL OR id = ?1)"));
    // An empty optional binds NULL, which makes the id test true for every running row.
    stmt.bind(1, generation_id);
    for (;;) {
      MOR_ASSIGN(bool row, stmt.step());
      if (!row) break;
      MOR_ASSIGN(std::string id, stmt.text(0));
      running.push_back(std::move(id));
    }
  }
  for (const std::string& id : running) {
    MOR_ASSIGN(auto requests, tx.conn.cached("UPDATE synthesis_chunks SET status = 'stopped', stop_reason = ?2, "
                                             "updated_at = ?3 WHERE generation_id = ?1 AND status = 'streaming'"));
    requests.bind(1, id).bind(2, reason).bind(3, tx.now);
    MOR_TRY(requests.run());
    MOR_ASSIGN(Generation generation, get_generation(tx.conn, id));
    MOR_TRY(set_generation_status(tx, generation, ConversionStatus::Stopped, reason, ""));
  }
  return static_cast<int64_t>(running.size());
}

Result<bool> save_chunk_output(const Vault& vault, std::string_view chunk_id, std::string_view output,
                               std::optional<std::string_view> model) {
  return write_tx(vault, [&](WriteTx& tx) -> Result<bool> {
    // Without a reported model, COALESCE keeps the one already in the row.
    MOR_ASSIGN(auto save, tx.conn.cached("UPDATE synthesis_chunks SET output = ?2, model = COALESCE(?3, model), "
                                         "updated_at = ?4 WHERE id = ?1 AND status = 'streaming'"));
    save.bind(1, chunk_id).bind(2, output).bind(3, model).bind(4, tx.now);
    MOR_TRY(save.run());
    // Read straight after the update, since changes() speaks of the latest one; zero means the row
    // is gone or no longer streams.
    return tx.conn.changes() > 0;
  });
}

Status stop_conversion(const Vault& vault, std::string_view generation_id, std::string_view reason) {
  return write_tx(vault, [&](WriteTx& tx) -> Status {
    // The count is dropped: a conversion that is not running gives zero, which still counts as
    // success.
    MOR_TRY(stop_running_generations(tx, std::string(generation_id), reason));
    return {};
  });
}

}  // namespace mor
