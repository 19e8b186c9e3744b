// The event that tells the main page about files dragged onto its window,
// mor://drag-drop, with positions in physical pixels of the page's view:
//   {"type": "enter" | "over", "position": {"x", "y"}}
//   {"type": "leave"}
//   {"type": "drop", "paths": [...], "position": {"x", "y"}}
// The desktop shell sends it from its drop target; the command host sends the
// same lines when a test hands it a drop.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mor::app {

inline constexpr std::string_view kDragDropEvent = "mor://drag-drop";

struct DropPoint {
  double x = 0;
  double y = 0;
};

// The event's payload; `paths` only for a drop.
std::string drag_drop_payload(std::string_view type, std::optional<DropPoint> position,
                              const std::vector<std::string>* paths = nullptr);

// The local files among dropped addresses, as paths; other addresses are left out.
std::vector<std::string> local_paths_of(const std::vector<std::string>& uris);

}  // namespace mor::app
