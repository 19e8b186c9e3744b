// A conversion run's reports as the pages receive them: the mor://conversion
// event, for the main window only. Its payload's keys come in a fixed order:
// generation_id, chunk_id, stage, seq, kind, then the kind's own (text:
// chars; retrying: attempt, wait_ms, because; ended and finished: status).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>

#include "ai/gateway/gateway.h"
#include "app/commands/shell_services.h"

namespace mor::app {

inline constexpr std::string_view kConversionEvent = "mor://conversion";

struct EventText {
  uint64_t chars = 0;
};
struct EventRetrying {
  uint32_t attempt = 0;
  uint64_t wait_ms = 0;
  std::string because;
};
// ended: the request's status word; finished: the conversion's.
struct EventStatus {
  std::string status;
};

struct ConversionEvent {
  std::string generation_id;
  std::optional<std::string> chunk_id;
  std::optional<std::string> stage;
  uint64_t seq = 0;
  std::string kind;  // started, text, retrying, ended, finished
  std::variant<std::monostate, EventText, EventRetrying, EventStatus> fields;
};

ConversionEvent to_conversion_event(const ai::RunProgress& progress);
std::string conversion_event_json(const ConversionEvent& event);
// To the window labelled "main"; the capture bar never receives it.
std::expected<void, std::string> emit_conversion_event(ShellServices& shell, const ConversionEvent& event);

// The gateway's progress callback: every report to the main window, failures dropped.
ai::ConversionProgress conversion_progress_to(std::weak_ptr<ShellServices> shell);

}  // namespace mor::app
