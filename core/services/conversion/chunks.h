// The record of every request a conversion sends (synthesis_chunks), the
// queries the plan, the run and the review make over it, and the two steps
// that end running conversions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/vault/vault.h"
#include "core/vault/write_tx.h"

namespace mor {

enum class ChunkStage { Map, Reduce, Write };
enum class ChunkStatus { Pending, Streaming, Complete, Failed, Stopped };

std::string_view chunk_stage_word(ChunkStage stage);
std::string_view chunk_status_word(ChunkStatus status);

struct SynthesisChunk {
  std::string id;
  ChunkStage stage = ChunkStage::Map;
  int64_t level = 0;
  int64_t ordinal = 0;
  int64_t attempt = 1;
  std::string members;  // JSON text
  std::string output;
  ChunkStatus status = ChunkStatus::Streaming;
  std::string model;
  std::optional<int64_t> input_tokens;
  std::optional<int64_t> output_tokens;
  std::string input_hash;
};

// The conversion's requests by level, ordinal, attempt. An unknown stage or
// status word fails the read with "unknown ChunkStage: " / "unknown ChunkStatus: ".
Result<std::vector<SynthesisChunk>> load_synthesis_chunks(sql::Connection& conn, std::string_view generation_id);
Result<bool> streaming_chunk_exists(sql::Connection& conn, std::string_view generation_id);
// One more than the highest attempt of this place in the plan (1 for the first).
Result<int64_t> next_chunk_attempt(sql::Connection& conn, std::string_view generation_id, ChunkStage stage,
                                   int64_t level, int64_t ordinal);

struct ReusedOutput {
  std::string output;
  std::string model;
};
// The newest complete, non-empty reply of any conversion to the same input at the same stage.
Result<std::optional<ReusedOutput>> reuse_chunk_output(sql::Connection& conn, std::string_view input_hash,
                                                       ChunkStage stage);

// One short write of its own: the streamed text so far, and the reported
// model when there is one. False when the request no longer streams (another
// writer ended it). Records no change.
Result<bool> save_chunk_output(const Vault& vault, std::string_view chunk_id, std::string_view output,
                               std::optional<std::string_view> model);

// Inside the caller's write: every running conversion (or only `generation_id`)
// becomes stopped with `reason`, its streaming requests too. How many ended.
Result<int64_t> stop_running_generations(WriteTx& tx, const std::optional<std::string>& generation_id,
                                         std::string_view reason);

// One write of its own: stops the conversion when it is running, leaves any
// other status as it is. Refused while the vault is closing.
Status stop_conversion(const Vault& vault, std::string_view generation_id, std::string_view reason);

}  // namespace mor
