// Moraine's tray icon drawn in code, for hosts that find no themed icon.
#pragma once

#include <vector>

#include "app/platform/tray/tray.h"

namespace mor::app {

// A glacier-blue disc with a white ridge, at 16, 22, 32 and 48 pixels.
std::vector<TrayPixmap> moraine_tray_pixmaps();

// One size of it.
TrayPixmap draw_moraine_pixmap(int size);

}  // namespace mor::app
