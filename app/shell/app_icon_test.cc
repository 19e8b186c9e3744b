/*
 * Checks the icon along its whole path: the SVG is drawn directly with decode_icon, the result is
 * compared with the pixels carried in the executable, and those are followed into the pixbuf. The
 * tray conversion is checked on a tiny icon made by hand. The tests that draw need the SVG at the
 * path in MOR_APP_ICON_SVG when they run.
 */
#include "app/shell/app_icon.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/shell/app_config.h"
#include "app/shell/icon_drawing.h"

namespace mor::app {
namespace {

// Channels are ints, so differences can go negative before std::abs and failures print as numbers
// instead of characters.
struct Rgba {
  int r, g, b, a;
};

std::string icon_svg() {
  std::ifstream in(MOR_APP_ICON_SVG, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Rows are packed with no padding. In an icon 64 wide, the pixel at (32, 31) starts at byte (31 *
// 64 + 32) * 4 = 8064. The caller keeps x and y inside the icon.
Rgba pixel(const WindowIcon& icon, int x, int y) {
  const std::uint8_t* p = icon.rgba.data() + (static_cast<size_t>(y) * icon.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(AppIcon, TheStoredDrawingComesOutAtEachSize) {
  for (int size : {16, 32, 48, 128}) {
    auto icon = decode_icon(icon_svg(), size);
    ASSERT_TRUE(icon.has_value()) << size << ": " << icon.error();
    EXPECT_EQ(icon->width, size);
    EXPECT_EQ(icon->height, size);
    ASSERT_EQ(icon->rgba.size(), static_cast<size_t>(size) * size * 4);
    EXPECT_EQ(pixel(*icon, 0, 0).a, 0) << size << ": the rounded corner is see-through";
    EXPECT_EQ(pixel(*icon, size / 2, size / 2).a, 255) << size;
  }
}

TEST(AppIcon, ColoursKeepTheirChannelOrder) {
  auto icon = decode_icon(icon_svg(), 64);
  ASSERT_TRUE(icon.has_value()) << icon.error();
  // Inside the front ridge, drawn in the accent teal #0f8f82.
  Rgba ridge = pixel(*icon, 32, 31);
  // A difference of 2 per channel is allowed for rounding while drawing. Red is 15 and blue 130
  // here, so swapping the two would still fail.
  EXPECT_LE(std::abs(ridge.r - 0x0f), 2);
  EXPECT_LE(std::abs(ridge.g - 0x8f), 2);
  EXPECT_LE(std::abs(ridge.b - 0x82), 2);
  EXPECT_EQ(ridge.a, 255);
}

TEST(AppIcon, WhatCannotBeDrawnIsRefusedWithAReason) {
  // Covers empty input, text that is not markup and a tag that is cut short; each must give a
  // message as well as fail.
  for (std::string_view bad : {std::string_view(""), std::string_view("not a drawing"), std::string_view("<svg")}) {
    auto icon = decode_icon(bad, 32);
    ASSERT_FALSE(icon.has_value()) << "'" << bad << "'";
    EXPECT_FALSE(icon.error().empty());
  }
  // A good drawing at size 0 is refused too, which the icon build tool relies on when its SIZE is
  // not a number.
  EXPECT_FALSE(decode_icon(icon_svg(), 0).has_value());
}

TEST(AppIcon, TheExecutableCarriesTheDrawingAtTheWindowIconSize) {
  auto drawn = decode_icon(icon_svg(), kWindowIconSize);
  ASSERT_TRUE(drawn.has_value()) << drawn.error();
  auto carried = load_default_window_icon();
  ASSERT_TRUE(carried.has_value());
  EXPECT_EQ(carried->width, kWindowIconSize);
  EXPECT_EQ(carried->height, kWindowIconSize);
  // Compares every byte, so an executable built from an older drawing fails here even when its
  // size is right.
  EXPECT_EQ(carried->rgba, drawn->rgba);
}

TEST(AppIcon, TheConfigurationCarriesItAsAPixbufOfTheWindowIconSize) {
  AppConfig config = generated_app_context();
  ASSERT_TRUE(config.default_window_icon.has_value());
  const WindowIcon& icon = *config.default_window_icon;
  GdkPixbuf* pixbuf = icon_pixbuf(icon);
  ASSERT_NE(pixbuf, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), kWindowIconSize);
  EXPECT_EQ(gdk_pixbuf_get_height(pixbuf), kWindowIconSize);
  EXPECT_TRUE(gdk_pixbuf_get_has_alpha(pixbuf));
  ASSERT_EQ(gdk_pixbuf_get_n_channels(pixbuf), 4);
  const int x = kWindowIconSize / 2, y = kWindowIconSize / 2 + 3;
  // The pixbuf is asked for its own row stride, since a row may be longer than width * 4.
  const guchar* p = gdk_pixbuf_read_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) + x * 4;
  Rgba expected = pixel(icon, x, y);
  EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}),
            (std::vector<int>{expected.r, expected.g, expected.b, expected.a}));
  g_object_unref(pixbuf);
}

TEST(AppIcon, TheTrayGetsArgbInNetworkOrder) {
  WindowIcon icon{2, 1, {10, 20, 30, 40, 50, 60, 70, 80}};
  TrayPixmap pixmap = tray_pixmap(icon);
  EXPECT_EQ(pixmap.width, 2);
  EXPECT_EQ(pixmap.height, 1);
  // Each alpha moves ahead of its own colours: 10, 20, 30, 40 becomes 40, 10, 20, 30. The second
  // pixel shows that the step from one to the next is right.
  EXPECT_EQ(pixmap.argb, (std::vector<std::uint8_t>{40, 10, 20, 30, 80, 50, 60, 70}));
}

}  // namespace
}  // namespace mor::app
