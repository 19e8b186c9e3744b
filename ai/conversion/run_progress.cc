/*
 * Builds one report and hands it to the callback; its number is taken first, so numbering advances
 * even without a callback.
 */
#include "ai/conversion/run_progress.h"

namespace mor::ai {

void report_progress(RunReports& reports, RunProgressKind kind, std::optional<ReportedRequest> request) {
  RunProgress progress{reports.generation_id, std::nullopt, std::nullopt, reports.next_seq++, std::move(kind)};
  if (request) {
    progress.chunk_id = std::string(request->chunk_id);
    progress.stage = request->stage;
  }
  if (reports.callback) reports.callback(progress);
}

}  // namespace mor::ai
