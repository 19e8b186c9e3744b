// What a conversion's run reports while it works: a request started, its
// text grew, a retry is coming, a request ended, the run finished. Each
// report carries the run task's own sequence number, from 0.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "ai/errors/ai_error.h"
#include "core/services/conversion/chunks.h"
#include "core/services/conversion/generation.h"

namespace mor::ai {

struct ProgressStarted {
  bool operator==(const ProgressStarted&) const = default;
};
struct ProgressText {
  uint64_t chars = 0;  // of the whole reply so far, the key replaced
  bool operator==(const ProgressText&) const = default;
};
struct ProgressRetrying {
  std::chrono::nanoseconds wait{0};
  uint32_t attempt = 0;  // the retry's number: 1 or 2
  AiErrorKind because = AiErrorKind::ProviderError;
  bool operator==(const ProgressRetrying&) const = default;
};
struct ProgressEnded {
  ChunkStatus status = ChunkStatus::Complete;
  bool operator==(const ProgressEnded&) const = default;
};
struct ProgressFinished {
  ConversionStatus status = ConversionStatus::Stopped;
  bool operator==(const ProgressFinished&) const = default;
};

using RunProgressKind = std::variant<ProgressStarted, ProgressText, ProgressRetrying, ProgressEnded, ProgressFinished>;

struct RunProgress {
  std::string generation_id;
  std::optional<std::string> chunk_id;
  std::optional<ChunkStage> stage;
  uint64_t seq = 0;
  RunProgressKind kind;
  bool operator==(const RunProgress&) const = default;
};

// Shared by every run; called on the reporting run's thread. It drops its own failures.
using RunProgressCallback = std::function<void(const RunProgress&)>;

// One run task's reports: its conversion, the callback and the next sequence number.
struct RunReports {
  std::string generation_id;
  RunProgressCallback callback;
  uint64_t next_seq = 0;
};

struct ReportedRequest {
  std::string_view chunk_id;
  ChunkStage stage = ChunkStage::Map;
};

void report_progress(RunReports& reports, RunProgressKind kind, std::optional<ReportedRequest> request = std::nullopt);

}  // namespace mor::ai
