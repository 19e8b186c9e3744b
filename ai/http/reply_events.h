// The part of a reply stream that belongs to one provider client: it turns
// each decoded event into stream items, and may act on "[DONE]" and on the
// end of the body. Items go into a first-in, first-out queue; queuing an
// error or a Stop ends the reply (nothing more is read).
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

#include "ai/http/stream_event.h"
#include "ai/errors/code_tables.h"
#include "core/base/json.h"

namespace mor::ai {

class ItemQueue {
 public:
  void push(StreamEvent event);
  void push(AiError error);

  bool empty() const { return items_.empty(); }
  // A Stop or an error was queued.
  bool done() const { return done_; }
  void set_done() { done_ = true; }
  // The first item; the queue must not be empty.
  StreamItem pop();
  // How many items were ever queued.
  uint64_t pushed() const { return pushed_; }

 private:
  std::deque<StreamItem> items_;
  bool done_ = false;
  uint64_t pushed_ = 0;
};

class ReplyEvents {
 public:
  virtual ~ReplyEvents() = default;
  // `type` is the data's `type` member when it is a text, else the event's name.
  virtual void on_event(std::string_view type, const Json& data, std::string_view name, ItemQueue& out) = 0;
  // The data "[DONE]", which is never parsed.
  virtual void on_done_marker(ItemQueue& out) { (void)out; }
  // The body ended.
  virtual void on_body_end(ItemQueue& out) { (void)out; }
};

}  // namespace mor::ai
