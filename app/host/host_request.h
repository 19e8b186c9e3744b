// The command host's protocol: JSON lines over standard input and output.
//
// In, one call a line:
//   {"id": ID, "cmd": "name", "args": {...}, "window": "main"}
//   ID is an integer of at most 64 bits, a text or null, and is echoed back
//   (another kind is refused as such); `args` is optional ({} when
//   absent); `window` is optional ("main" when absent; "capture" for the
//   capture bar). `bytes_b64` (base64 text) in place of `args` carries a raw
//   bytes payload.
// Out, one line per call, in any order, and one per event:
//   {"id": ID, "ok": REPLY}
//   {"id": ID, "bytes_b64": "..."}          a raw bytes reply
//   {"id": ID, "error": ERR}                the call's rejection value
//   {"event": "mor://changed", "window": "main", "payload": BATCH}
//   {"event": "mor://active-changed", "window": W, "payload": "ID"}  once for "main", once for "capture"
// A line with `hand` hands paths to the window instead (host_hand_out.h).
// A line that cannot be read as a call is answered with an error line whose
// id is the one read from it, or null. Error texts are the host's own and
// never repeat the line; a line nesting deeper than kMaxJsonNesting is refused.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "app/commands/command_call.h"
#include "core/base/json.h"

namespace mor::app {

struct HostCall {
  Json id;
  std::string name;
  CommandPayload args;
  std::string window;
};

struct HostLineError {
  Json id;  // null when none could be read
  std::string text;
};

std::expected<HostCall, HostLineError> read_host_line(std::string_view line);

}  // namespace mor::app
