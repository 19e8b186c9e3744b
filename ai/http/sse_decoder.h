// Server-sent events (text/event-stream), read chunk by chunk as a reply
// arrives. Lines end at CR, LF or CR LF, also when the pair is split between
// chunks. The first line of the stream loses every U+FEFF at its start. An
// empty line ends an event, which is produced only when it had a data field;
// its data is the data fields' values joined by LF. "event" names the event;
// every other field, and a comment (a line beginning with ":"), is ignored.
// One space after the field's ":" is dropped. Bytes are read as UTF-8 with
// invalid subparts replaced.
//
// Limits: a line holds at most 1,048,576 bytes; the data gathered for one
// event plus a new value may not pass 4,194,303 bytes. Passing either fails
// the whole call, and the events it had completed are dropped.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace mor::ai {

inline constexpr size_t kLongestSseLine = 1048576;
inline constexpr size_t kLongestSseData = 4194303;

struct SseDecoder {
  std::string line;        // the line being read
  std::string event_name;  // the last event field of the event being gathered
  std::string data;        // each data value followed by LF
  bool has_data = false;
  bool last_was_cr = false;
  bool started = false;  // the stream's first line has ended
};

struct SseEvent {
  std::string event;  // empty when the event had no event field
  std::string data;
  bool operator==(const SseEvent&) const = default;
};

enum class SseLimit : unsigned char { LineTooLong, DataTooLong };

std::expected<std::vector<SseEvent>, SseLimit> decode_sse(SseDecoder& decoder, std::string_view bytes);

}  // namespace mor::ai
