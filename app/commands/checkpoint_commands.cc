// The checkpoint commands: taking, reading, listing and restoring from
// checkpoints, and the resume brief.
#include "app/commands/command_table.h"
#include "app/commands/record_fields.h"
#include "app/state/app_state.h"
#include "core/records/context_json.h"
#include "core/services/checkpoints/checkpoint_json.h"
#include "core/services/checkpoints/checkpoints_read.h"
#include "core/services/checkpoints/create_checkpoint.h"
#include "core/services/checkpoints/restore_fields.h"
#include "core/services/checkpoints/resume_brief_json.h"
#include "core/vault/write_tx.h"

namespace mor::app {

// The word auto has to stay known here: checkpoint_create answers it with null, while an unknown
// word is refused as a bad argument.
template <>
struct ArgDecoder<CheckpointKind> {
  static std::expected<CheckpointKind, std::string> decode(const Json& v) {
    return decode_word<CheckpointKind>(v, checkpoint_kind_from_word, "one of manual, auto, complete");
  }
};

// Limits a restore to these four fields. Any other word fails while the arguments are decoded,
// before restore_checkpoint_fields is called.
template <>
struct ArgDecoder<RestorableField> {
  static std::expected<RestorableField, std::string> decode(const Json& v) {
    return decode_word<RestorableField>(v, restorable_field_from_word,
                                        "one of scratchpad, current_state, next_action, description");
  }
};

void register_checkpoint_commands(CommandTable& t) {
  t.add("checkpoint_create", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(std::string context_id, c.required<std::string>("context_id"));
    MOR_ASSIGN(CheckpointKind kind, c.required<CheckpointKind>("kind"));
    // Read before the kind is looked at, so even an auto request must carry a note or it is
    // refused.
    MOR_ASSIGN(std::string note, c.required<std::string>("note"));
    // Nothing makes automatic checkpoints any more: the kind is answered without touching the vault.
    if (kind == CheckpointKind::Auto) return OrderedJson(nullptr);
    // create_checkpoint works inside a transaction it is given, unlike the other operations here,
    // which take the vault, so this handler opens one. The lambda borrows the handler's locals,
    // which is sound because the result is needed, and the lambda finished, before the next line.
    auto made = write_tx(state->vault, [&](WriteTx& tx) { return create_checkpoint(tx, context_id, kind, note); });
    return answer(std::move(made), checkpoint_json);
  });
  t.add("checkpoint_get", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(std::string id, c.required<std::string>("id"));
    return answer(get_checkpoint(state->vault, id), checkpoint_json);
  });
  t.add("checkpoint_list", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(std::string context_id, c.required<std::string>("context_id"));
    // Lists summaries only; a page gets a checkpoint in full by passing its id to checkpoint_get.
    return answer(list_checkpoints(state->vault, context_id),
                  [](const std::vector<CheckpointSummary>& list) { return checkpoint_summaries_json(list); });
  });
  t.add("checkpoint_restore_fields", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(std::string id, c.required<std::string>("id"));
    MOR_ASSIGN(auto fields, c.required<std::vector<RestorableField>>("fields"));
    // The id names the checkpoint, but the reply is the context, since that is the record a
    // restore changes.
    return answer(restore_checkpoint_fields(state->vault, id, fields), serialize_context);
  });
  t.add("resume_brief", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    // Takes a context's id, not a checkpoint's, so a page can ask for the brief without first
    // choosing a checkpoint.
    MOR_ASSIGN(std::string context_id, c.required<std::string>("context_id"));
    return answer(build_resume_brief(state->vault, context_id), resume_brief_json);
  });
}

}  // namespace mor::app
