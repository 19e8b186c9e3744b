/*
 * Flattens a plan, its limits and its destination into one value for display. Most fields are
 * copied; only the reach, the trimmed model, the unanswered count and readiness are worked out
 * here.
 */
#include "core/services/conversion/preview.h"

#include <algorithm>

#include "core/base/text.h"

namespace mor {

ConversionPreview build_conversion_preview(const ConversionPlan& plan, const ConnectionLimits& limits,
                                           const Destination& destination) {
  const MaterialSelection& m = plan.material;
  ConversionPreview p;
  p.context_id = m.context.id;
  p.context_title = m.context.title;
  // The connection's details come from the destination argument, not from limits.destination.
  p.connection_id = destination.connection_id;
  p.provider = destination.provider;
  p.endpoint = destination.endpoint;
  p.reach = destination_reach(destination);
  p.model = std::string(trim_white_space(limits.model));
  p.budget_tokens = limits.budget_tokens;
  p.output_tokens = limits.output_tokens;
  p.thoughts = m.thoughts;
  p.answers = m.answers;
  p.notes = m.notes;
  p.references = m.references;
  p.questions = m.questions;
  p.contexts = m.contexts;
  p.notebooks = m.notebooks;
  p.left_out = m.left_out;
  p.estimated_tokens = plan.estimated_tokens;
  p.hierarchical = plan.hierarchical;
  p.requests = plan.requests;
  // Must be set before ready, which reads it. Three thoughts with one unanswered question are not
  // ready; nor are two answered questions without a thought, note or reference.
  p.unanswered = static_cast<uint64_t>(
      std::ranges::count_if(m.questions, [](const ContextQuestion& q) { return !q.answer.has_value(); }));
  // Answers alone are nothing to send: they come with the questions they answer.
  p.ready = m.thoughts + m.notes + m.references > 0 && p.unanswered == 0;
  p.branches = m.branches;
  p.target = m.target;
  p.changed_since = plan.changed_since;
  return p;
}

}  // namespace mor
