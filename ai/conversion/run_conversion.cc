/*
 * Drives one conversion as a coroutine loop. take_step yields either a final status or the next
 * request, run_request_attempts sends that request, outcome_record puts the result into words, and
 * record_end stores them and returns the status that decides whether the loop goes round again.
 * Each way out makes its finished report just before returning.
 */
#include "ai/conversion/run_conversion.h"

#include <cstdio>

#include "ai/conversion/run_step.h"
#include "ai/gateway/gateway_runs.h"
#include "core/services/conversion/checks.h"
#include "core/services/conversion/chunks.h"

namespace mor::ai {

namespace {

constexpr std::string_view kCheckFailed = "check_failed";
constexpr std::string_view kRecordFailed = "record_failed";

void finish(RunReports& reports, ConversionStatus status) { report_progress(reports, ProgressFinished{status}); }

void stop_quietly(const Vault& vault, std::string_view generation_id, std::string_view reason) {
  (void)stop_conversion(vault, generation_id, reason);
}

}  // namespace

asio::awaitable<void> run_conversion(RunStart start) {
  Gateway& gateway = *start.gateway;
  // Refers into start, which the coroutine frame holds by value, so it stays valid across the
  // co_await.
  const std::string& id = start.generation_id;
  RunReports reports{id, gateway.progress};
  const RunClock* clock = gateway.clock ? gateway.clock : &steady_run_clock();
  for (;;) {
    if (auto reason = start.cancel.reason()) {
      stop_quietly(gateway.vault, id, *reason);
      finish(reports, ConversionStatus::Stopped);
      co_return;
    }
    Result<StepOutcome> step = take_step(gateway.vault, id, start.destination);
    if (!step) {
      stop_quietly(gateway.vault, id, kCheckFailed);
      std::fprintf(stderr, "conversion %s: %s\n", id.c_str(), step.error().display().c_str());
      finish(reports, ConversionStatus::Stopped);
      co_return;
    }
    if (auto* finished = std::get_if<StepFinished>(&*step)) {
      finish(reports, finished->status);
      co_return;
    }
    // Points into step, so step has to live until the cycle's last report; the callbacks below and
    // reported use it too.
    const PreparedRequest& request = std::get<PreparedRequest>(*step);
    const ReportedRequest reported{request.chunk_id, request.stage};
    report_progress(reports, ProgressStarted{}, reported);

    // The callbacks capture locals by reference, which holds because the attempts are awaited
    // inside this same cycle.
    AttemptServices services{
        gateway.key_store.get(),
        &gateway.settings,
        clock,
        start.provider.get(),
        start.cancel,
        [&] { return run_stop_reason(gateway, id, start.destination); },
        [&](std::string_view text, std::optional<std::string_view> model) {
          return save_chunk_output(gateway.vault, request.chunk_id, text, model);
        },
        &reports};
    AttemptsResult result = co_await run_request_attempts(request, services);
    // The model named by the reply goes into the record's words; the requested one stands in when
    // the reply named none.
    const std::optional<OutcomeRecord> record =
        outcome_record(result.outcome, result.reply.model.value_or(request.requested_model), gateway.settings);
    if (!record) {
      finish(reports, ConversionStatus::Stopped);
      co_return;
    }
    Result<ConversionStatus> ended = record_end(gateway.vault, request, result, *record);
    // Made before ended is checked, so a failed record_end still closes the request's started
    // report.
    report_progress(reports, ProgressEnded{record->status}, reported);
    if (!ended) {
      stop_quietly(gateway.vault, id, kRecordFailed);
      finish(reports, ConversionStatus::Stopped);
      co_return;
    }
    if (*ended != ConversionStatus::Running) {
      finish(reports, *ended);
      co_return;
    }
  }
}

ConversionSteps conversion_steps() {
  return ConversionSteps{
      [](const Vault& vault, std::string_view generation_id, const Destination& destination) {
        return conversion_preflight(vault, generation_id, destination);
      },
      [](RunStart start) { return run_conversion(std::move(start)); }};
}

}  // namespace mor::ai
