/*
 * Resumes a conversion inside one write transaction. The generation is loaded, check_resume gives
 * the questions still to be answered, each is matched with an answer and recorded, and the status
 * is changed last. An error on the way returns from the lambda, so approvals inserted earlier in
 * the loop are not kept.
 */
#include "core/services/conversion/resume_conversion.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/services/conversion/approvals.h"
#include "core/vault/write_tx.h"

namespace mor {

namespace {

std::string resumed_reason(const ContextQuestion& question) {
  OrderedJson reason = OrderedJson::object();
  reason["notebooks"] = OrderedJson(question_notebooks_json(question.notebooks));
  reason["resumed"] = true;
  return dump_compact(reason);
}

}  // namespace

Result<GenerationView> resume_conversion(const Vault& vault, std::string_view generation_id,
                                         const Destination& destination, const std::vector<ContextAnswerInput>& answers) {
  MOR_TRY(require_user(vault.actor, "resume a conversion"));
  return write_tx(vault, [&](WriteTx& tx) -> Result<GenerationView> {
    MOR_ASSIGN(Generation generation, get_generation(tx.conn, generation_id));
    MOR_ASSIGN(auto questions, check_resume(tx.conn, generation, destination));
    for (const ContextQuestion& q : questions) {
      // A linear search from the front, so a second answer for the same context is never looked
      // at.
      auto given = std::ranges::find(answers, q.context_id, &ContextAnswerInput::context_id);
      if (given == answers.end())
        return fail(CoreError::invalid(fmt::format("answer the question about “{}” first", q.title)));
      if (given->answer == ContextAnswer::Declined) {
        return fail(CoreError::invalid(fmt::format(
            "material from “{}” may already be in what was condensed: to leave it out, start a new conversion",
            q.title)));
      }
      // Whatever the answer was, if not Declined, it is recorded as AllowedOnce.
      MOR_TRY(insert_approval(tx, generation.id, destination, q.context_id, ContextAnswer::AllowedOnce,
                              resumed_reason(q)));
    }
    // Comes after the loop, so the status changes only once every question has its approval.
    MOR_TRY(set_generation_status(tx, generation, ConversionStatus::Running, "", ""));
    return reload_generation(tx.conn, generation.id);
  });
}

}  // namespace mor
