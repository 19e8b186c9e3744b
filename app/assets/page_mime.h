// The media type a page file is served with, from its extension. Module
// scripts are refused by the web view under any type but JavaScript.
#pragma once

#include <string_view>

namespace mor::app {

std::string_view page_mime_for(std::string_view path);

}  // namespace mor::app
