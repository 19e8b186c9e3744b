/*
 * Carries a run's progress to the main window in three steps: a report becomes a flat event of
 * words and numbers, the event is written as compact JSON, and that text is emitted under the
 * event's name. The callback holds the shell only weakly, so a run that outlasts the shell drops
 * its reports instead of keeping the shell alive.
 */
#include "app/commands/conversion_event.h"


#include "core/base/json.h"

namespace mor::app {

namespace {

// Rounds down: 1,999,999 ns gives 1, and a zero or negative wait gives 0. The sign test must come
// before the cast, which would turn a negative count into a huge one.
uint64_t whole_milliseconds(std::chrono::nanoseconds wait) {
  if (wait.count() <= 0) return 0;
  const auto ns = static_cast<uint64_t>(wait.count());
  // A nanosecond count held in 64 bits stays far below the cap in milliseconds.
  return ns / 1'000'000;
}

// Merges several lambdas into one visitor, so a variant alternative that none of them accepts
// fails to compile.
template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};

}  // namespace

ConversionEvent to_conversion_event(const ai::RunProgress& progress) {
  // The kind starts empty and is set in every branch below; started leaves the fields at
  // monostate, which later adds no keys.
  ConversionEvent event{progress.generation_id, progress.chunk_id, std::nullopt, progress.seq, "", {}};
  if (progress.stage) event.stage = std::string(chunk_stage_word(*progress.stage));
  std::visit(Overloaded{
                 [&](const ai::ProgressStarted&) { event.kind = "started"; },
                 [&](const ai::ProgressText& text) {
                   event.kind = "text";
                   event.fields = EventText{text.chars};
                 },
                 [&](const ai::ProgressRetrying& retrying) {
                   event.kind = "retrying";
                   event.fields = EventRetrying{retrying.attempt, whole_milliseconds(retrying.wait),
                                                std::string(ai::kind_word(retrying.because))};
                 },
                 [&](const ai::ProgressEnded& ended) {
                   event.kind = "ended";
                   event.fields = EventStatus{std::string(chunk_status_word(ended.status))};
                 },
                 [&](const ai::ProgressFinished& finished) {
                   event.kind = "finished";
                   event.fields = EventStatus{std::string(conversion_status_word(finished.status))};
                 },
             },
             progress.kind);
  return event;
}

std::string conversion_event_json(const ConversionEvent& event) {
  OrderedJson out = OrderedJson::object();
  out["generation_id"] = event.generation_id;
  // An absent chunk or stage is written as null, not omitted, so the common keys are there for
  // every kind.
  out["chunk_id"] = event.chunk_id ? OrderedJson(*event.chunk_id) : OrderedJson(nullptr);
  out["stage"] = event.stage ? OrderedJson(*event.stage) : OrderedJson(nullptr);
  out["seq"] = event.seq;
  out["kind"] = event.kind;
  std::visit(Overloaded{
                 [](std::monostate) {},
                 [&](const EventText& text) { out["chars"] = text.chars; },
                 [&](const EventRetrying& retrying) {
                   out["attempt"] = retrying.attempt;
                   out["wait_ms"] = retrying.wait_ms;
                   out["because"] = retrying.because;
                 },
                 [&](const EventStatus& status) { out["status"] = status.status; },
             },
             event.fields);
  return dump_compact(out);
}

std::expected<void, std::string> emit_conversion_event(ShellServices& shell, const ConversionEvent& event) {
  shell.emit_to_pages(std::string(kConversionEvent), conversion_event_json(event), std::string("main"));
  return {};
}

ai::ConversionProgress conversion_progress_to(std::weak_ptr<ShellServices> shell) {
  return [shell = std::move(shell)](const ai::RunProgress& progress) {
    if (auto services = shell.lock()) (void)emit_conversion_event(*services, to_conversion_event(progress));
  };
}

}  // namespace mor::app
