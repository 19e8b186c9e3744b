// The application's icon as pixels.
#pragma once

#include <cstdint>
#include <vector>

namespace mor::app {

// Straight (not premultiplied) RGBA, row after row, without padding.
struct WindowIcon {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// X11 tells a program no icon size of its own; window managers and tray hosts
// scale what they are given, so the icon is drawn at the usual 32 pixels.
inline constexpr int kWindowIconSize = 32;

}  // namespace mor::app
