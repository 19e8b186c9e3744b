/*
 * Turns body chunks into queued items and gives them out one at a time. The reader alternates
 * `take`, which empties the queue, with `feed`, which refills it when `take` gives nothing. A
 * Stop, an error or the body's end marks the queue done, and from then on an empty queue reads as
 * ReplyEnd.
 */
#include "ai/http/stream_driver.h"

#include "ai/errors/error_texts.h"

namespace mor::ai {

void ItemQueue::push(StreamEvent event) {
  if (std::holds_alternative<Stop>(event)) done_ = true;
  items_.emplace_back(std::move(event));
  ++pushed_;
}

void ItemQueue::push(AiError error) {
  done_ = true;
  items_.emplace_back(std::move(error));
  ++pushed_;
}

StreamItem ItemQueue::pop() {
  // The queue must not be empty; `take` checks that first.
  StreamItem item = std::move(items_.front());
  items_.pop_front();
  return item;
}

std::optional<StreamItem> StreamDriver::take() {
  if (!queue_.empty()) return queue_.pop();
  if (queue_.done()) return ReplyEnd{};
  return std::nullopt;
}

std::optional<AiError> StreamDriver::feed(std::string_view chunk) {
  auto events = decode_sse(decoder_, chunk);
  if (!events) {
    queue_.set_done();
    return new_ai_error(AiErrorKind::ProviderError, far_too_long_text(name_));
  }
  // Counts pushes rather than queued items, so leftovers of an earlier chunk cannot pass for
  // something this one gave.
  const uint64_t pushed_before = queue_.pushed();
  for (const SseEvent& event : *events) {
    if (queue_.done()) break;
    if (event.data == "[DONE]") {
      events_->on_done_marker(queue_);
      continue;
    }
    auto data = parse_json(event.data);
    if (!data) {
      queue_.push(new_ai_error(AiErrorKind::ProviderError, unreadable_text(name_)));
      break;
    }
    const std::string* type = text_member(*data, "type");
    events_->on_event(type ? std::string_view(*type) : std::string_view(event.event), *data, event.event, queue_);
  }
  if (queue_.pushed() == pushed_before) queue_.push(Alive{});
  return std::nullopt;
}

void StreamDriver::body_ended() {
  if (!queue_.done()) events_->on_body_end(queue_);
  queue_.set_done();
}

}  // namespace mor::ai
