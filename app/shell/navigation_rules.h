// Where the windows may go: only the app's own pages, on its own scheme and
// origin. A link to the web that the user follows opens in the default
// browser instead; every other navigation and every new window is refused.
#pragma once

#include <string>
#include <string_view>

namespace mor::app {

enum class NavigationVerdict {
  Stay,         // the app's own page: the window goes there
  OpenOutside,  // a web address the user clicked: the default browser opens it
  Refuse,       // nothing happens
};

// Whether `uri` is one of the app's own pages (moraine://app/...).
bool is_app_page(std::string_view uri);

// `user_clicked`: the user followed a link with the pointer or the keyboard.
// `new_window`: the page asked for another window (no page gets one).
NavigationVerdict judge_navigation(std::string_view uri, bool user_clicked, bool new_window);

// The pattern that limits the bridge script to the app's own pages.
std::string app_page_pattern();

}  // namespace mor::app
