/*
 * Renders SVG text to tightly packed RGBA bytes: the loader parses it, the result is brought to
 * four channels, and the rows are copied out. Each failure releases what was made so far and
 * returns a readable message.
 */
#include "app/shell/icon_drawing.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>

namespace mor::app {

namespace {

// Frees the error it is given, so the caller must not use that pointer afterwards.
std::string take_message(GError* error, std::string_view fallback) {
  std::string text = error && error->message ? error->message : std::string(fallback);
  g_clear_error(&error);
  return text;
}

}  // namespace

std::expected<WindowIcon, std::string> decode_icon(std::string_view svg, int size) {
  if (size < 1) return std::unexpected("an icon needs a size of at least one pixel");
  GError* error = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("svg", &error);
  if (!loader) return std::unexpected("cannot draw SVG icons: " + take_message(error, "no SVG loader"));
  // Has to come before the first write, since the loader settles the size while parsing.
  gdk_pixbuf_loader_set_size(loader, size, size);
  bool written = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(svg.data()), svg.size(), &error);
  // Closing is needed even after a failed write, and reports its own error then.
  bool closed = gdk_pixbuf_loader_close(loader, written ? &error : nullptr);
  if (!written || !closed) {
    g_object_unref(loader);
    return std::unexpected("the icon could not be drawn: " + take_message(error, "unreadable SVG"));
  }
  GdkPixbuf* drawn = gdk_pixbuf_loader_get_pixbuf(loader);
  if (!drawn) {
    g_object_unref(loader);
    return std::unexpected("the icon could not be drawn: no image came out");
  }
  // Makes a new image that we own; the drawn one belongs to the loader and may go with it on the
  // next line.
  GdkPixbuf* pixbuf = gdk_pixbuf_add_alpha(drawn, FALSE, 0, 0, 0);  // RGBA whatever the drawing was
  g_object_unref(loader);
  if (!pixbuf || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || gdk_pixbuf_get_n_channels(pixbuf) != 4) {
    if (pixbuf) g_object_unref(pixbuf);
    return std::unexpected("the icon could not be drawn: unexpected pixel format");
  }
  WindowIcon icon{gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf), {}};
  // Rows in the pixbuf may be padded, so stride can exceed this and each row is copied by itself.
  // A 32 by 32 icon has 128 bytes a row and 4096 in all.
  const size_t row_bytes = static_cast<size_t>(icon.width) * 4;
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  icon.rgba.resize(row_bytes * static_cast<size_t>(icon.height));
  for (int row = 0; row < icon.height; ++row)
    std::memcpy(icon.rgba.data() + row_bytes * row, pixels + static_cast<size_t>(stride) * row, row_bytes);
  g_object_unref(pixbuf);
  return icon;
}

}  // namespace mor::app
