#include "ai/http/sse_decoder.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "ai/http/utf8_lossy.h"

namespace mor::ai {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Appends, growing the buffer as usual but never past `most` bytes, so that
// a reply's memory stays within the decoder's limits.
void append_within(std::string& buffer, std::string_view more, size_t most) {
  const size_t needed = buffer.size() + more.size();
  if (needed > buffer.capacity()) buffer.reserve(std::min(most, std::max(needed, 2 * buffer.capacity())));
  buffer.append(more);
}

// The offset of the first CR or LF at or after `at`, or the size.
size_t line_end(std::string_view bytes, size_t at) {
  const char* start = bytes.data() + at;
  size_t left = bytes.size() - at;
  const void* lf = std::memchr(start, '\n', left);
  if (lf) left = static_cast<size_t>(static_cast<const char*>(lf) - start);
  const void* cr = std::memchr(start, '\r', left);
  if (cr) left = static_cast<size_t>(static_cast<const char*>(cr) - start);
  return at + left;
}

// Handles one finished line; false when the data limit is passed.
bool take_line(SseDecoder& d, std::string_view raw, std::vector<SseEvent>& out) {
  std::optional<std::string> repaired;
  std::string_view line = raw;
  if (!is_valid_utf8(raw)) line = repaired.emplace(utf8_lossy(raw));
  if (!d.started) {
    while (line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
    d.started = true;
  }
  if (line.empty()) {
    if (d.has_data) {
      d.data.pop_back();
      out.push_back({std::move(d.event_name), std::move(d.data)});
    }
    d.event_name.clear();
    d.data.clear();
    d.has_data = false;
    return true;
  }
  size_t colon = line.find(':');
  std::string_view field = line.substr(0, colon);
  std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
  if (value.starts_with(' ')) value.remove_prefix(1);
  if (field == "event") {
    d.event_name.assign(value);
  } else if (field == "data") {
    if (d.data.size() + value.size() > kLongestSseData) return false;
    append_within(d.data, value, kLongestSseData + 1);
    d.data.push_back('\n');
    d.has_data = true;
  }
  return true;
}

}  // namespace

std::expected<std::vector<SseEvent>, SseLimit> decode_sse(SseDecoder& d, std::string_view bytes) {
  std::vector<SseEvent> events;
  size_t at = 0;
  while (at < bytes.size()) {
    if (d.last_was_cr) {
      d.last_was_cr = false;
      if (bytes[at] == '\n') {
        ++at;
        continue;
      }
    }
    size_t end = line_end(bytes, at);
    std::string_view run = bytes.substr(at, end - at);
    if (d.line.size() + run.size() > kLongestSseLine) return std::unexpected(SseLimit::LineTooLong);
    if (end == bytes.size()) {
      append_within(d.line, run, kLongestSseLine);
      break;
    }
    d.last_was_cr = bytes[end] == '\r';
    bool kept = false;
    if (d.line.empty()) {
      // The whole line is in this chunk: read it where it is.
      kept = take_line(d, run, events);
    } else {
      append_within(d.line, run, kLongestSseLine);
      kept = take_line(d, d.line, events);
      d.line.clear();
    }
    if (!kept) return std::unexpected(SseLimit::DataTooLong);
    at = end + 1;
  }
  return events;
}

}  // namespace mor::ai
