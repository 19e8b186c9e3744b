// The provider-neutral half of reading a streamed reply, one body chunk at a
// time: the event-stream decoder, the queue of items and the end of the
// reply. The transport hands it chunks; the client's ReplyEvents turns
// events into items.
//
// For each chunk: decode it (a passed limit gives "{name} sent something far
// too long" at once); take its events in order, dropping the rest once the
// reply is done; "[DONE]" goes to the client unparsed; other data must be
// JSON ("{name} sent something that could not be read" ends the reply);
// the event's type is its `type` member when that is a text, else its name.
// A chunk that queued nothing queues Alive.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ai/http/reply_events.h"
#include "ai/http/sse_decoder.h"

namespace mor::ai {

class StreamDriver {
 public:
  StreamDriver(std::string name, std::unique_ptr<ReplyEvents> events)
      : name_(std::move(name)), events_(std::move(events)) {}

  // The first queued item; the end once the reply is over and nothing is
  // queued; none when another chunk must be read.
  std::optional<StreamItem> take();
  // One chunk of the body. An error here is given at once, not queued.
  std::optional<AiError> feed(std::string_view chunk);
  // The body ended: the client's end step, and the reply is over.
  void body_ended();
  // Nothing more is read (after an error given at once).
  void stop() { queue_.set_done(); }
  bool done() const { return queue_.done(); }

 private:
  std::string name_;
  std::unique_ptr<ReplyEvents> events_;
  SseDecoder decoder_;
  ItemQueue queue_;
};

}  // namespace mor::ai
