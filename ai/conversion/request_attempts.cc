/*
 * Sends one request to a provider and reads its streamed reply, trying again after failures that
 * left no text. run_request_attempts owns the loop, the common deadline and the result; an Attempt
 * covers one send and its stream, writing the model and token counts straight into that result.
 * While text grows, the attempt saves it at intervals through the services. The key is loaded for
 * each attempt and lives no longer than it, so whatever leaves an attempt has to be redacted or
 * copied before then.
 */
#include "ai/conversion/request_attempts.h"

#include <fmt/format.h>

#include <algorithm>
#include <variant>

#include "ai/cancel/cancellable_wait.h"
#include "ai/conversion/reply_text.h"
#include "ai/errors/redact_key.h"
#include "ai/keys/connection_key.h"
#include "core/base/text.h"

namespace mor::ai {

namespace {

using Clock = RunClock::time_point;

// Joins the lambdas into one visitor. std::visit needs a handler for each kind of event, so a new
// kind without one does not compile.
template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};

RequestOutcome cancelled(std::string reason) { return RequestOutcome{OutcomeKind::Cancelled, std::move(reason), {}}; }
RequestOutcome failed(AiError error) { return RequestOutcome{OutcomeKind::Failed, "", std::move(error)}; }
RequestOutcome timed_out() { return RequestOutcome{OutcomeKind::TimedOut, "", {}}; }

// One attempt's outcome, or none while the stream goes on.
struct AttemptEnd {
  RequestOutcome outcome;
};

// Holds references to the request, the services and the reply, and a view of the key, so all of
// them must outlive run(). last_save_ and the key pointer are set from outside before run() is
// started.
class Attempt {
 public:
  Attempt(const PreparedRequest& request, const AttemptServices& services, ReplyState& reply, Clock deadline,
          std::string_view key)
      : request_(request), services_(services), settings_(*services.settings), clock_(*services.clock),
        reply_(reply), deadline_(deadline), key_(key), text_(key) {}

  asio::awaitable<RequestOutcome> run() {
    const Clock sent_at = clock_.now();
    // A remote endpoint must show life within idle_timeout. For others the limit is as long as the
    // whole deadline and is counted from a moment no earlier, so with a clock that does not run
    // back the deadline comes first.
    const auto first_reply_limit = request_.destination.endpoint_reach == Reach::Remote
                                       ? std::chrono::nanoseconds(settings_.idle_timeout)
                                       : std::chrono::nanoseconds(settings_.reply_deadline);
    const Clock first_reply_due = sent_at + first_reply_limit;
    ProviderRequest provider_request{request_.destination, request_.requested_model, request_.system,
                                     {ChatMessage{ChatRole::User, request_.user}}};
    SendOutcome sent = co_await services_.provider->send(
        provider_request, key_ptr_, request_.output_tokens,
        WaitLimits(clock_.wake_at(deadline_), services_.cancel, clock_.wake_at(first_reply_due)));
    if (auto* ended = std::get_if<WaitEnded>(&sent)) {
      // The ended wait does not carry the reason, so it is read from the channel, which has
      // already changed and gives it at once. Cancelled can only come from a channel that is set,
      // so the dereference holds.
      if (ended->why == WaitEnded::Why::Cancelled) co_return cancelled(co_await cancel_watch(*services_.cancel));
      if (ended->why == WaitEnded::Why::Deadline) co_return timed_out();
      co_return failed(silence_error(settings_));
    }
    if (auto* error = std::get_if<AiError>(&sent)) co_return failed(redact_key_in_message(std::move(*error), key_));
    // The stream stays in `sent`, in this coroutine's frame, while read works on it by reference.
    // Passing sent_at makes the first-reply limit cover the send too: with a limit of 60 s and a
    // send that took 50 s, the first item has 10 s left.
    co_return co_await read(std::get<ReplyStream>(sent), sent_at, first_reply_limit);
  }

  // The text as it stands, the key no longer looked for.
  std::string finish_text() {
    text_.forget_key();
    return text_.text();
  }

  void set_key(const ApiKey* key) { key_ptr_ = key; }

 private:
  asio::awaitable<RequestOutcome> read(ReplyStream& stream, Clock stream_began,
                                       std::chrono::nanoseconds first_reply_limit) {
    Clock last_item = stream_began;
    bool text_began = false;
    for (;;) {
      // Without unsaved text no save falls due, and the wait runs to the deadline instead of
      // waking at each interval.
      const bool grown = text_.text().size() != saved_length_;
      const Clock save_due = last_save_ + std::chrono::nanoseconds(settings_.save_interval);
      const Clock idle_due =
          last_item + (text_began ? std::chrono::nanoseconds(settings_.idle_timeout) : first_reply_limit);
      // The idle timer goes in as the wait's silence: an item that has come
      // by then is taken before it.
      const Clock limit = grown ? std::min(deadline_, save_due) : deadline_;
      NextItem item = co_await stream.next(
          WaitLimits(clock_.wake_at(limit), services_.cancel, clock_.wake_at(idle_due)));
      if (auto* ended = std::get_if<WaitEnded>(&item)) {
        if (ended->why == WaitEnded::Why::Cancelled) co_return cancelled(co_await cancel_watch(*services_.cancel));
        if (ended->why == WaitEnded::Why::Silence) co_return failed(silence_error(settings_));
        // The wait's deadline stands for two moments. If it was the attempt's own, time is up,
        // also when a save was due at the same moment; otherwise the save is due and reading goes
        // on.
        if (limit == deadline_) co_return timed_out();
        if (auto saved = save(); !saved) co_return std::move(*saved.error_outcome);
        continue;
      }
      // A cancel may come in together with an item. The reason wins and the item is dropped, even
      // if it would have completed the reply.
      if (auto reason = services_.cancel ? services_.cancel->reason() : std::nullopt)
        co_return cancelled(std::move(*reason));
      // Any item moves the idle timer on, Alive included, but only text switches it from the
      // first-reply limit to idle_timeout.
      last_item = clock_.now();
      if (auto* error = std::get_if<AiError>(&item)) co_return failed(redact_key_in_message(std::move(*error), key_));
      // A Stop event ends the attempt in take, so reaching the end here means that the stream
      // closed without one.
      if (std::holds_alternative<ReplyEnd>(item))
        co_return RequestOutcome{OutcomeKind::StreamEnded, "", {}};
      std::optional<RequestOutcome> outcome = take(std::get<StreamEvent>(item), text_began);
      if (outcome) co_return std::move(*outcome);
    }
  }

  std::optional<RequestOutcome> take(const StreamEvent& event, bool& text_began) {
    return std::visit(
        Overloaded{
            [](const Alive&) -> std::optional<RequestOutcome> { return std::nullopt; },
            [&](const Model& model) -> std::optional<RequestOutcome> {
              // Redacting comes before cutting: a key cut in half would no longer be recognised
              // and its first part would stay.
              reply_.model = std::string(first_scalars(redact_key(model.model, key_), kLongestModelName));
              return std::nullopt;
            },
            [&](const Text& piece) -> std::optional<RequestOutcome> {
              if (!text_.append(piece.text))
                return failed(new_ai_error(AiErrorKind::ProviderError, "the reply grew far beyond its limit"));
              text_began = true;
              report_progress(*services_.reports, ProgressText{text_.chars()}, ReportedRequest{request_.chunk_id, request_.stage});
              return std::nullopt;
            },
            [&](const Usage& usage) -> std::optional<RequestOutcome> {
              // Counts may come in separate events, so one that is absent leaves the earlier value
              // in place.
              if (usage.input_tokens) reply_.input_tokens = usage.input_tokens;
              if (usage.output_tokens) reply_.output_tokens = usage.output_tokens;
              return std::nullopt;
            },
            [&](const Stop& stop) -> std::optional<RequestOutcome> {
              if (stop.refused) return RequestOutcome{OutcomeKind::Refused, "", {}};
              if (auto error = check_stop_reason(stop.reason, text_.text())) return failed(std::move(*error));
              return RequestOutcome{OutcomeKind::Complete, redact_key(stop.reason, key_), {}};
            },
        },
        event);
  }

  // True means that reading may go on; otherwise it holds the outcome that ends the attempt.
  struct Saved {
    std::optional<RequestOutcome> error_outcome;
    explicit operator bool() const { return !error_outcome; }
  };

  Saved save() {
    std::optional<std::string_view> model;
    if (reply_.model) model = *reply_.model;
    Result<bool> saved = services_.save(text_.savable(), model);
    if (!saved)
      return {failed(new_ai_error(AiErrorKind::ProviderError,
                                  fmt::format("the reply could not be saved: {}", saved.error().display())))};
    if (!*saved) return {RequestOutcome{OutcomeKind::AlreadyEnded, "", {}}};
    // Takes the full length, not what savable gave. Otherwise a held-back ending would look like
    // new text and cause a save at every interval.
    saved_length_ = text_.text().size();
    last_save_ = clock_.now();
    return {};
  }

 public:
  Clock last_save_;
  size_t saved_length_ = 0;

 private:
  const PreparedRequest& request_;
  const AttemptServices& services_;
  const RequestSettings& settings_;
  const RunClock& clock_;
  ReplyState& reply_;
  Clock deadline_;
  std::string_view key_;
  const ApiKey* key_ptr_ = nullptr;
  ReplyText text_;
};

}  // namespace

asio::awaitable<AttemptsResult> run_request_attempts(const PreparedRequest& request, const AttemptServices& services) {
  const RunClock& clock = *services.clock;
  const RequestSettings& settings = *services.settings;
  const Clock started = clock.now();
  // One deadline for all attempts and the waits between them. With 600 s, a failure at 100 s and a
  // wait of 5 s, the second attempt has 495 s.
  const Clock deadline = started + std::chrono::nanoseconds(settings.reply_deadline);
  AttemptsResult result;
  uint32_t retries = 0;
  for (;;) {
    if (auto reason = services.cancel ? services.cancel->reason() : std::nullopt) {
      result.outcome = cancelled(std::move(*reason));
      co_return result;
    }
    // Asked before each attempt, also after a retry wait, but not while a reply streams.
    if (auto reason = services.stop_check ? services.stop_check() : std::nullopt) {
      result.outcome = cancelled(std::move(*reason));
      co_return result;
    }
    RequestOutcome outcome;
    {
      auto key = load_connection_key(*services.key_store, services.provider->needs_key(), request.destination);
      if (!key) {
        result.outcome = failed(new_ai_error(AiErrorKind::Auth, key_error_text(key.error())));
        co_return result;
      }
      const std::string_view key_text = *key ? (**key).text() : std::string_view{};
      // Declared after the key, so it is destroyed before it and its view of the key never
      // dangles.
      Attempt attempt(request, services, result.reply, deadline, key_text);
      attempt.last_save_ = started;
      attempt.set_key(*key ? &**key : nullptr);
      outcome = co_await attempt.run();
      // Copies the text out and drops the view of the key while both still exist.
      result.reply.text = attempt.finish_text();
    }  // the key is zeroed here, before any wait
    // Once text has arrived a failure is final; timeouts, refusals and cancels are not tried again
    // either.
    const bool may_retry = outcome.kind == OutcomeKind::Failed && outcome.error && result.reply.text.empty();
    std::optional<std::chrono::nanoseconds> wait;
    if (may_retry) {
      const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - clock.now());
      wait = retry_wait(*outcome.error, true, retries, left, settings);
    }
    if (!wait) {
      result.outcome = std::move(outcome);
      co_return result;
    }
    ++retries;
    // What the failed attempt reported must not show up beside the next one's reply. The text
    // needs no reset, as it is empty here.
    result.reply.model.reset();
    result.reply.input_tokens.reset();
    result.reply.output_tokens.reset();
    // retry_wait saw the count before it was raised, so the first retry is weighed as 0 and
    // reported as 1.
    report_progress(*services.reports, ProgressRetrying{*wait, retries, outcome.error->kind},
                    ReportedRequest{request.chunk_id, request.stage});
    if (co_await wait_until_or_cancel(clock.wake_at(clock.now() + *wait), services.cancel) == WaitResult::Cancelled) {
      result.outcome = cancelled(co_await cancel_watch(*services.cancel));
      co_return result;
    }
  }
}

}  // namespace mor::ai
