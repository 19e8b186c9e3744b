// The host's stand-in for the main window's file dialog and file drops: a
// test hands paths to the window with one input line,
//   {"id": ID, "hand": "dialog" | "drop", "window": "main", "paths": [...],
//    "position": {"x": X, "y": Y}}
// (`position` only for a drop, optional). The paths are granted as the
// desktop's dialog or drop would grant them, so ref_add_attachments accepts
// them. A drop then sends the page's events as event lines (enter and over at
// the position, then drop with the paths, see drag_drop_event.h); both answer
// {"id": ID, "ok": ...}: the dialog with the paths it chose, a drop with null.
// Only the main window is handed files.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands/shell_services.h"
#include "app/host/host_output.h"
#include "app/host/host_request.h"
#include "app/platform/drag_drop_event.h"

namespace mor::app {

struct HandOut {
  Json id;
  bool drop = false;  // else the dialog
  std::vector<std::string> paths;
  std::optional<DropPoint> position;
};

// Nothing when the line is no hand-out line (it is then read as a call).
std::optional<std::expected<HandOut, HostLineError>> read_hand_out_line(std::string_view line);

// Grants the paths and writes the events and the answer.
void hand_out(const HandOut& hand, HostOutput& out, ShellServices* shell);

}  // namespace mor::app
