/*
 * Wraps the pixels built into the executable as a WindowIcon and converts that into the forms GTK
 * windows and the tray take.
 */
#include "app/shell/app_icon.h"

#include <cstddef>

namespace mor::app {

// Written by the build (mor_app_icon_gen).
extern const int kAppIconPixelsSize;
extern const std::uint8_t kAppIconPixels[];

std::optional<WindowIcon> load_default_window_icon() {
  // The size is compared before any pixel is read, because the byte count below comes from
  // kWindowIconSize and would overrun a smaller array.
  if (kAppIconPixelsSize != kWindowIconSize) return std::nullopt;
  const size_t bytes = static_cast<size_t>(kWindowIconSize) * kWindowIconSize * 4;
  return WindowIcon{kWindowIconSize, kWindowIconSize, std::vector<std::uint8_t>(kAppIconPixels, kAppIconPixels + bytes)};
}

GdkPixbuf* icon_pixbuf(const WindowIcon& icon) {
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4);
  // g_bytes_new copied the pixels and the pixbuf holds its own reference, so dropping ours leaves
  // the pixbuf valid even after icon is gone.
  g_bytes_unref(bytes);
  return pixbuf;
}

TrayPixmap tray_pixmap(const WindowIcon& icon) {
  TrayPixmap pixmap{icon.width, icon.height, {}};
  pixmap.argb.reserve(icon.rgba.size());
  for (size_t i = 0; i + 3 < icon.rgba.size(); i += 4) {
    pixmap.argb.push_back(icon.rgba[i + 3]);
    pixmap.argb.insert(pixmap.argb.end(), icon.rgba.begin() + static_cast<std::ptrdiff_t>(i),
                       icon.rgba.begin() + static_cast<std::ptrdiff_t>(i + 3));
  }
  return pixmap;
}

}  // namespace mor::app
