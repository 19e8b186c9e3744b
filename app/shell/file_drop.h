// Files dragged from the desktop onto the main window. A drag that carries
// file addresses (text/uri-list) is taken from the web view before WebKit
// sees it and reported to the page as mor://drag-drop (drag_drop_event.h),
// positions in physical pixels of the web view. The dropped paths are
// granted to the page (ref_add_attachments reads only granted paths) before
// the drop is reported. Other drags (text, links within the page) stay WebKit's.
#pragma once

#include <webkit2/webkit2.h>

#include "app/platform/drag_drop_event.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mor::app {

struct FileDropHandlers {
  std::function<void(const std::vector<std::string>& paths)> grant;
  std::function<void(std::string payload)> emit;
};

// Installs the drop target on the view; it lives as long as the view.
void install_file_drop(WebKitWebView* view, FileDropHandlers handlers);

}  // namespace mor::app
