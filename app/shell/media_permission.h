// Which of a web view's permission requests the shell grants. Only the capture
// bar's own page may open the microphone, for a voice note, and nothing else:
// no camera, no screen, and no other request a page can make.
#pragma once

#include <string_view>

namespace mor::app {

enum class PermissionKind {
  UserMedia,  // getUserMedia: microphone, camera or screen
  Other,      // anything else a page may ask for
};

struct PermissionAsk {
  std::string_view window_label;  // the window whose view asks
  std::string_view page_uri;      // the address of the page in that view
  PermissionKind kind = PermissionKind::Other;
  bool audio = false;    // a user-media request for a microphone
  bool video = false;    // ... for a camera
  bool display = false;  // ... for the screen
};

// True when the request is for the microphone alone, from the app's own page
// in the capture window.
bool permission_granted(const PermissionAsk& ask);

}  // namespace mor::app
