/*
 * Turns command replies, errors and change batches into single lines of JSON and writes them to
 * one shared stream. The builders return text without a line feed; the writer adds it while it
 * holds the lock. A committed batch passes through the sink, becomes an event line and reaches the
 * stream the same way.
 */
#include "app/host/host_output.h"

#include "app/host/base64.h"

namespace mor::app {

void HostOutput::write_line(std::string_view line) {
  std::lock_guard lock(mutex_);
  out_.write(line.data(), static_cast<std::streamsize>(line.size()));
  out_.put('\n');
  out_.flush();
}

std::string reply_line(const Json& id, const CommandReply& reply) {
  std::string line = "{\"id\":" + dump_compact(id);
  // Raw bytes go out as base64 under a key of their own, and `ok` is not looked at for them.
  if (const auto* bytes = std::get_if<RawBytes>(&reply.value)) {
    line += ",\"bytes_b64\":" + dump_compact(Json(encode_base64(bytes->bytes)));
  } else {
    line += reply.ok ? ",\"ok\":" : ",\"error\":";
    line += dump_compact(std::get<OrderedJson>(reply.value));
  }
  return line + "}";
}

std::string error_line(const Json& id, std::string_view text) {
  return "{\"id\":" + dump_compact(id) + ",\"error\":" + dump_compact(Json(std::string(text))) + "}";
}

std::string event_line(std::string_view event, std::string_view window, std::string_view payload_json) {
  // The payload is joined in unquoted, so the caller must pass valid JSON with no raw line feed in
  // it.
  return "{\"event\":" + dump_compact(Json(std::string(event))) + ",\"window\":" +
         dump_compact(Json(std::string(window))) + ",\"payload\":" + std::string(payload_json) + "}";
}

std::string changed_event_line(const ChangeBatch& batch) {
  // The batch is written once, as the pages receive it.
  return event_line("mor://changed", "main", write_change_batch(batch));
}

ChangeCallback changed_event_sink(std::shared_ptr<HostOutput> out) {
  // The callback shares ownership of the output, which therefore lives at least as long as the
  // callback.
  return [out = std::move(out)](const ChangeBatch& batch) { out->write_line(changed_event_line(batch)); };
}

}  // namespace mor::app
