/*
 * Checks the grant rule against a table: the first two rows are granted, and each later row breaks
 * at least one condition.
 */
#include "app/shell/media_permission.h"

#include <gtest/gtest.h>

namespace mor::app {
namespace {

TEST(MediaPermission, OnlyTheCaptureBarsOwnPageGetsTheMicrophoneAlone) {
  using K = PermissionKind;
  struct Case {
    PermissionAsk ask;
    bool granted;
  };
  const std::string_view bar = "moraine://app/capture.html";
  // After the kind, the flags stand in the order audio, video, display. The app.example row shares
  // its leading characters with the app's origin, yet is refused because a slash must follow that
  // origin. The first Other row differs from the granted first row in its kind alone, so it shows
  // that the kind counts by itself.
  const Case cases[] = {
      {{"capture", bar, K::UserMedia, true, false, false}, true},
      {{"capture", "moraine://app/capture.html#x", K::UserMedia, true, false, false}, true},
      // Camera and screen, alone or beside the microphone.
      {{"capture", bar, K::UserMedia, false, true, false}, false},
      {{"capture", bar, K::UserMedia, true, true, false}, false},
      {{"capture", bar, K::UserMedia, false, false, true}, false},
      {{"capture", bar, K::UserMedia, true, false, true}, false},
      {{"capture", bar, K::UserMedia, false, false, false}, false},
      // The main window, or a page that is not the app's.
      {{"main", "moraine://app/index.html", K::UserMedia, true, false, false}, false},
      {{"capture", "moraine://app.example/capture.html", K::UserMedia, true, false, false}, false},
      {{"capture", "http://127.0.0.1:8000/capture.html", K::UserMedia, true, false, false}, false},
      {{"capture", "", K::UserMedia, true, false, false}, false},
      {{"", bar, K::UserMedia, true, false, false}, false},
      // Every other kind of request, from anywhere.
      {{"capture", bar, K::Other, true, false, false}, false},
      {{"main", "moraine://app/index.html", K::Other, false, false, false}, false},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so the streamed fields tell which row failed.
  for (const auto& c : cases)
    EXPECT_EQ(permission_granted(c.ask), c.granted)
        << c.ask.window_label << " " << c.ask.page_uri << " audio " << c.ask.audio << " video " << c.ask.video
        << " display " << c.ask.display;
}

}  // namespace
}  // namespace mor::app
