/*
 * Pumps a driver to its end on the calling thread, without a network, so a test can choose where
 * the chunks split.
 */
#include "ai/testing/drive_stream.h"

namespace mor::ai::testing {

std::vector<StreamItem> drive_stream(StreamDriver& driver, const std::vector<std::string_view>& chunks) {
  std::vector<StreamItem> items;
  size_t next_chunk = 0;
  for (;;) {
    if (auto item = driver.take()) {
      const bool end = std::holds_alternative<ReplyEnd>(*item);
      items.push_back(std::move(*item));
      if (end) return items;
      continue;
    }
    // Once the chunks run out, the loop ends only when the driver queues a ReplyEnd after
    // body_ended.
    if (next_chunk == chunks.size()) {
      driver.body_ended();
      continue;
    }
    if (auto too_long = driver.feed(chunks[next_chunk++])) {
      items.emplace_back(std::move(*too_long));
      return items;
    }
  }
}

}  // namespace mor::ai::testing
