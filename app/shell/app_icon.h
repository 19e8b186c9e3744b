// The application's icon, stored in the executable as pixels drawn by the
// build from app/assets/icons/app_icon.svg, for the windows and the tray.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <optional>

#include "app/platform/tray/tray.h"
#include "app/shell/window_icon.h"

namespace mor::app {

// The windows' default icon: the stored pixels at kWindowIconSize, or nothing
// when the build stored none of that size (the windows then go without one).
std::optional<WindowIcon> load_default_window_icon();

// A new pixbuf holding a copy of the pixels; the caller unrefs it.
GdkPixbuf* icon_pixbuf(const WindowIcon& icon);

// The same pixels as a tray host reads them: ARGB, in network byte order.
TrayPixmap tray_pixmap(const WindowIcon& icon);

}  // namespace mor::app
