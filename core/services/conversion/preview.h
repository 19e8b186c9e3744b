// What the conversion dialog shows before a start: the plan's counts and
// choices, where the requests go and with which limits, and whether the
// conversion may start. Built from a plan without reading anything more, so
// the preview and the start judge one plan the same way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/services/conversion/plan.h"

namespace mor {

struct ConversionPreview {
  std::string context_id;
  std::string context_title;
  std::string connection_id;
  std::string provider;
  std::string endpoint;
  Reach reach = Reach::Remote;
  std::string model;  // trimmed
  uint32_t budget_tokens = 0;
  uint32_t output_tokens = 0;
  int64_t thoughts = 0;
  int64_t answers = 0;
  int64_t notes = 0;
  int64_t references = 0;
  std::vector<ContextQuestion> questions;
  std::vector<SelectedContext> contexts;
  std::vector<ConversionNotebook> notebooks;
  std::vector<LeftOut> left_out;
  uint64_t estimated_tokens = 0;
  bool hierarchical = false;
  uint64_t requests = 0;
  uint64_t unanswered = 0;  // questions without an answer
  bool ready = false;       // something to send and every question answered
  std::vector<BranchSummary> branches;
  std::optional<UpdateTarget> target;
  std::optional<int64_t> changed_since;
};

ConversionPreview build_conversion_preview(const ConversionPlan& plan, const ConnectionLimits& limits,
                                           const Destination& destination);

}  // namespace mor
