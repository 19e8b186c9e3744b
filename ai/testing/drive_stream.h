// Reading a reply stream's items from chunks a test gives, as the reply
// stream does with the chunks the network gives (reply_stream.cc): take
// what is queued; when nothing is, feed the next chunk, or end the body.
#pragma once

#include <string_view>
#include <vector>

#include "ai/http/stream_driver.h"

namespace mor::ai::testing {

// Every item up to and including the end, or up to the first error given at once.
std::vector<StreamItem> drive_stream(StreamDriver& driver, const std::vector<std::string_view>& chunks);

}  // namespace mor::ai::testing
