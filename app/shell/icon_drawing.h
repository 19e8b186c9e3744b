// Draws the icon's SVG into pixels. Used by the build, which stores the pixels
// in the executable: the program itself never loads an SVG renderer.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "app/shell/window_icon.h"

namespace mor::app {

// Draws `svg` at size × size pixels through gdk-pixbuf's SVG loader.
std::expected<WindowIcon, std::string> decode_icon(std::string_view svg, int size);

}  // namespace mor::app
