/*
 * Carries a conversion forward in two kinds of transaction. take_step checks that the conversion
 * may go on, then plans requests in a loop: one whose input hash matches a finished request is
 * stored with that reply, and the first without a match is stored as streaming and returned for
 * sending. record_end later finds that row by its id, closes it with the reply, and either ends
 * the conversion, passes it to review or leaves it running for the next take_step. The streaming
 * status joins the two: while such a row exists no step is planned, and a row in another status
 * cannot be ended.
 */
#include "ai/conversion/run_step.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <tuple>

#include "core/base/ids.h"
#include "core/base/text.h"
#include "core/services/conversion/checks.h"
#include "core/services/conversion/chunks.h"
#include "core/services/conversion/next_request.h"
#include "core/services/conversion/prompts.h"
#include "core/services/conversion/render.h"
#include "core/services/conversion/request_identity.h"
#include "core/services/proposals/chunk_coverage.h"
#include "core/services/proposals/proposal_arrange.h"
#include "core/services/proposals/validate_reply.h"
#include "core/vault/write_tx.h"

namespace mor::ai {

namespace {

constexpr size_t kLongestIdentityProvider = 200;  // characters

// What the budget counts besides the parts: the context's own fields and the notebook being updated.
Result<uint64_t> fixed_chars(sql::Connection& conn, const Scope& scope) {
  // A context that cannot be rendered fails the step, because the planner would otherwise work
  // with a budget that is too generous.
  MOR_ASSIGN(std::string context, render_context_unit(conn, scope.items, scope.context_unit.lines, scope.item_cap));
  uint64_t chars = count_scalars(context);
  for (const Unit& unit : scope.units) {
    if (!unit.target) continue;
    auto rendered = render_context_unit(conn, scope.items, unit.lines, scope.item_cap);
    // A target unit that fails to render adds nothing to the count, and the step goes on.
    if (rendered) chars += count_scalars(*rendered);
  }
  return chars;
}

// Borrows the plan and the hashes by reference, so it must not outlive the pass of plan_next's
// loop that made them.
struct NewRequest {
  std::string id;
  const PlannedRequest& planned;
  int64_t attempt;
  const PromptHashes& hashes;
  std::string manifest;
};

// Writes the row in one of two shapes. With a reused output it is complete from the start and
// carries the old reply and its model; without one it is streaming, with output and model empty
// until record_end fills them.
Status insert_request(WriteTx& tx, const Generation& conversion, const NewRequest& request,
                      const std::optional<ReusedOutput>& reused) {
  // Parameter 16 serves both created_at and updated_at, so a new row starts with equal times.
  MOR_ASSIGN(auto insert,
             tx.conn.cached("INSERT INTO synthesis_chunks(id, generation_id, stage, level, ordinal, attempt, "
                            "input_hash, members, manifest, output, status, stop_reason, provider, requested_model, "
                            "model, created_at, updated_at) "
                            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?16)"));
  insert.bind(1, request.id)
      .bind(2, conversion.id)
      .bind(3, chunk_stage_word(request.planned.stage))
      .bind(4, static_cast<int64_t>(request.planned.level))
      .bind(5, static_cast<int64_t>(request.planned.ordinal))
      .bind(6, request.attempt)
      .bind(7, request.hashes.input_hash)
      .bind(8, members_to_json(request_members(request.planned)))
      .bind(9, request.manifest)
      .bind(10, reused ? std::string_view(reused->output) : std::string_view())
      .bind(11, reused ? "complete" : "streaming")
      .bind(12, reused ? "reused" : "")
      .bind(13, conversion.provider)
      .bind(14, conversion.requested_model)
      .bind(15, reused ? std::string_view(reused->model) : std::string_view())
      .bind(16, tx.now);
  return insert.run();
}

// Ending the conversion is returned as a normal outcome, not as an error, since an error would
// roll back the status just set.
Result<StepOutcome> end_as(WriteTx& tx, const Generation& conversion, ConversionStatus status,
                           std::string_view stop_reason, std::string_view error) {
  MOR_TRY(set_generation_status(tx, conversion, status, stop_reason, error));
  return StepOutcome(StepFinished{status});
}

// The conversion's recorded requests in plan order with their part texts,
// read once per step and kept in step with the reused rows it inserts, so
// that each reused request costs its own row and not a new read of all.
struct Recorded {
  // Sorted by level, then ordinal, then attempt; add relies on this order for its search.
  std::vector<SynthesisChunk> chunks;
  // Must describe exactly the rows in `chunks`, as its texts feed both the planner and the prompts
  // of the next pass.
  ChunkCoverage coverage;

  // `chunk` as load_synthesis_chunks would read it back, placed where it orders it.
  void add(const Scope& scope, SynthesisChunk chunk) {
    const auto key = [](const SynthesisChunk& c) { return std::tuple(c.level, c.ordinal, c.attempt); };
    // With keys (0,0,1) and (0,2,1) present, a row (0,1,1) lands between them and is not last, so
    // the coverage is collected again; a row (0,3,1) goes to the end and is simply added to it.
    auto at = std::ranges::upper_bound(chunks, key(chunk), std::less{}, key);
    // Taken before the insert, which invalidates the iterator and moves the end.
    const bool last = at == chunks.end();
    at = chunks.insert(at, std::move(chunk));
    if (last) add_chunk_coverage(scope, *at, coverage);
    else coverage = collect_chunk_coverage(scope, chunks);  // the rows after it were read without it
  }
};

// Builds in memory what insert_request has just stored, so a field changed in one has to change in
// the other, or later passes plan from something the table does not hold.
SynthesisChunk reused_row(const NewRequest& request, ReusedOutput reused) {
  return SynthesisChunk{.id = request.id,
                        .stage = request.planned.stage,
                        .level = static_cast<int64_t>(request.planned.level),
                        .ordinal = static_cast<int64_t>(request.planned.ordinal),
                        .attempt = request.attempt,
                        .members = members_to_json(request_members(request.planned)),
                        .output = std::move(reused.output),
                        .status = ChunkStatus::Complete,
                        .model = std::move(reused.model),
                        .input_hash = request.hashes.input_hash};
}

// Each pass plans from the recorded texts, so a reply reused in one pass is input to the next. The
// loop ends when a request has to be sent, when planning fails, or on an error.
Result<StepOutcome> plan_next(WriteTx& tx, const Generation& conversion, const Destination& destination) {
  // Depends on the scope and not on the recorded requests, so one count serves all passes.
  MOR_ASSIGN(uint64_t fixed, fixed_chars(tx.conn, conversion.scope));
  Recorded recorded;
  MOR_ASSIGN(recorded.chunks, load_synthesis_chunks(tx.conn, conversion.id));
  recorded.coverage = collect_chunk_coverage(conversion.scope, recorded.chunks);
  for (uint64_t reused_count = 0;;) {
    auto planned = merge_condensed_parts(conversion.scope, recorded.chunks, recorded.coverage.texts, fixed);
    // A plan that cannot be made is a result of the conversion, committed as failed with the
    // planner's text, and not an error of the step.
    if (!planned) return end_as(tx, conversion, ConversionStatus::Failed, "cannot_condense", planned.error());
    auto prompts = build_prompts(tx.conn, conversion, *planned, recorded.coverage.texts);
    // Both kind and text are compared, because only a changed source stops the conversion; another
    // conflict is passed on as an error and rolls the step back.
    if (!prompts && prompts.error().kind() == ErrorKind::Conflict &&
        prompts.error().text() == stop_reason::kSourceChanged)
      return end_as(tx, conversion, ConversionStatus::Stopped, stop_reason::kSourceChanged, "");
    if (!prompts) return std::unexpected(prompts.error());
    MOR_ASSIGN(int64_t attempt,
               next_chunk_attempt(tx.conn, conversion.id, planned->stage, static_cast<int64_t>(planned->level),
                                  static_cast<int64_t>(planned->ordinal)));
    // The input hash is the key by which a finished reply is found again, so whatever goes into it
    // decides when two requests count as identical.
    const PromptHashes hashes =
        prompt_hashes(destination, conversion.requested_model, prompts->system, prompts->user, prompts->items);
    NewRequest request{new_uuid_v7(), *planned, attempt, hashes,
                       request_manifest_json(destination, *planned, *prompts, hashes)};
    // A write request is not looked up among earlier replies; it is recorded as streaming and
    // sent, which also ends the loop.
    if (planned->stage != ChunkStage::Write) {
      MOR_ASSIGN(std::optional<ReusedOutput> reused, reuse_chunk_output(tx.conn, hashes.input_hash, planned->stage));
      if (reused) {
        MOR_TRY(insert_request(tx, conversion, request, reused));
        // The 99,999th reuse still continues; the 100,000th returns the error, which undoes the
        // rows inserted before it and keeps a plan that never settles from looping forever.
        if (++reused_count >= kMostReusedPerStep) return std::unexpected(CoreError::invalid(std::string(kTooManySteps)));
        // Comes after insert_request because it moves the output and model out of `reused`, which
        // the insert still has to bind.
        recorded.add(conversion.scope, reused_row(request, std::move(*reused)));
        continue;
      }
    }
    // From this row on, take_step answers with a conflict until record_end closes it.
    MOR_TRY(insert_request(tx, conversion, request, std::nullopt));
    MOR_TRY(touch_generation(tx, conversion.id));
    return StepOutcome(PreparedRequest{request.id, planned->stage, destination, conversion.requested_model,
                                       std::move(prompts->system), std::move(prompts->user),
                                       conversion.scope.output_tokens});
  }
}

// Falls back to the unchanged handle when make_actor refuses the identity, so an odd model name
// cannot keep the reply from being recorded.
Vault assistant_handle(const Vault& vault, const PreparedRequest& request, const AttemptsResult& result) {
  const std::string_view provider = first_scalars(request.destination.provider, kLongestIdentityProvider);
  const std::string& model = result.reply.model ? *result.reply.model : request.requested_model;
  auto actor = make_actor(ActorKind::Assistant, fmt::format("{}/{}", provider, model));
  return actor ? with_actor(vault, std::move(*actor)) : vault;
}

}  // namespace

// The checks and the planning share one transaction, so the state that was checked is the state
// the new request is based on.
Result<StepOutcome> take_step(const Vault& vault, std::string_view generation_id, const Destination& destination) {
  return write_tx(vault, [&](WriteTx& tx) -> Result<StepOutcome> {
    MOR_ASSIGN(Generation conversion, get_generation(tx.conn, generation_id));
    // A conversion that has already ended is reported with its own status and nothing is written.
    if (conversion.status != ConversionStatus::Running) return StepOutcome(StepFinished{conversion.status});
    MOR_TRY(require_same_destination(conversion, destination));
    // Keeps a conversion to one open request; a second step would plan without the reply still on
    // its way.
    MOR_ASSIGN(bool streaming, streaming_chunk_exists(tx.conn, generation_id));
    if (streaming) return std::unexpected(CoreError::conflict("a request of this conversion is already under way"));
    MOR_ASSIGN(std::optional<std::string_view> reason, generation_stop_reason(tx.conn, conversion, destination));
    if (reason) return end_as(tx, conversion, ConversionStatus::Stopped, *reason, "");
    return plan_next(tx, conversion, destination);
  });
}

// Closes the request first and then decides about the conversion, all in one transaction, so a
// failure while validating the reply also leaves the request streaming.
Result<ConversionStatus> record_end(const Vault& vault, const PreparedRequest& request, const AttemptsResult& result,
                                    const OutcomeRecord& record) {
  return write_tx(assistant_handle(vault, request, result), [&](WriteTx& tx) -> Result<ConversionStatus> {
    MOR_ASSIGN(auto row, tx.conn.cached("SELECT generation_id, stage, status FROM synthesis_chunks WHERE id = ?1"));
    row.bind(1, request.chunk_id);
    MOR_ASSIGN(bool found, row.step());
    if (!found) return std::unexpected(CoreError::not_found(fmt::format("request {}", request.chunk_id)));
    MOR_ASSIGN(std::string generation_id, row.text(0));
    MOR_ASSIGN(std::string status, row.text(2));
    // Makes a second call for the same request a conflict, so the first recorded reply is not
    // overwritten.
    if (status != "streaming") return std::unexpected(CoreError::conflict("this request has already ended"));
    if (record.status != ChunkStatus::Complete && record.status != ChunkStatus::Failed &&
        record.status != ChunkStatus::Stopped)
      return std::unexpected(CoreError::invalid("a request ends complete, failed or stopped"));
    // COALESCE keeps the stored model when the reply names none.
    MOR_ASSIGN(auto end, tx.conn.cached("UPDATE synthesis_chunks SET status = ?2, output = ?3, stop_reason = ?4, "
                                        "error = ?5, model = COALESCE(?6, model), input_tokens = ?7, "
                                        "output_tokens = ?8, updated_at = ?9 WHERE id = ?1"));
    end.bind(1, request.chunk_id)
        .bind(2, chunk_status_word(record.status))
        .bind(3, result.reply.text)
        .bind(4, record.stop_reason)
        .bind(5, record.error)
        .bind(6, result.reply.model)
        .bind(7, result.reply.input_tokens)
        .bind(8, result.reply.output_tokens)
        .bind(9, tx.now);
    MOR_TRY(end.run());
    MOR_ASSIGN(Generation conversion, get_generation(tx.conn, generation_id));
    // If the conversion ended while the request was out, the reply is still kept on its row but
    // the conversion's status stays as it is.
    if (conversion.status != ConversionStatus::Running) return conversion.status;
    switch (record.status) {
      case ChunkStatus::Failed:
        MOR_TRY(set_generation_status(tx, conversion, ConversionStatus::Failed, record.stop_reason, record.error));
        return ConversionStatus::Failed;
      case ChunkStatus::Stopped:
        MOR_TRY(set_generation_status(tx, conversion, ConversionStatus::Stopped, record.stop_reason, ""));
        return ConversionStatus::Stopped;
      // Only Complete is left here, as the check above turned other statuses away.
      default: break;
    }
    // A finished request of an earlier stage is input for the next plan, so the conversion keeps
    // running and take_step goes on from it.
    if (request.stage != ChunkStage::Write) {
      MOR_TRY(touch_generation(tx, conversion.id));
      return ConversionStatus::Running;
    }
    // Only a completed write request gets this far; its reply either yields a draft for review or
    // fails the conversion.
    MOR_ASSIGN(ReplyValidation validation, validate_reply(tx, conversion, request.chunk_id));
    if (validation == ReplyValidation::Drafted) return ConversionStatus::Review;
    MOR_TRY(set_generation_status(tx, conversion, ConversionStatus::Failed, "no_notebook", kNoNotebookText));
    return ConversionStatus::Failed;
  });
}

}  // namespace mor::ai
