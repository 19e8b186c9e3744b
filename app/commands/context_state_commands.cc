// The commands of a context's state beyond its fields: its head (what a
// panel shows above the stream), finishing, reopening and deleting it.
#include "app/commands/command_table.h"
#include "app/commands/record_fields.h"
#include "app/state/app_state.h"
#include "core/records/context_json.h"
#include "core/services/checkpoints/context_head_json.h"
#include "core/services/checkpoints/finish_context.h"
#include "core/services/contexts/delete_context.h"
#include "core/vault/write_tx.h"

namespace mor::app {

// Its error text is only the words that were wanted, because finish_from_array puts "expected " in
// front of it.
template <>
struct ArgDecoder<Finished> {
  static std::expected<Finished, std::string> decode(const Json& v) {
    return decode_word<Finished>(v, finished_from_word, "one of completed, abandoned");
  }
};

namespace {

// The array form of FinishContext: [how, outcome, checkpoint_note], the last two optional.
std::expected<FinishContext, std::string> finish_from_array(const Json& v) {
  // An empty array is refused as a missing `how`, which also guarantees that v[0] below exists.
  if (v.empty()) return std::unexpected("missing field `how`");
  if (v.size() > 3) return std::unexpected("invalid length, expected at most 3 elements");
  FinishContext input;
  auto how = ArgDecoder<Finished>::decode(v[0]);
  if (!how) return std::unexpected("invalid type for field `how`, expected " + how.error());
  input.how = *how;
  // Reads one optional text. An element that is absent or null leaves `out` unset, so
  // ["completed"] and ["completed", null, null] give the same input; anything else that isn't a
  // string is refused under the field's name.
  auto text_at = [&](size_t i, const char* name,
                     std::optional<std::string>& out) -> std::expected<void, std::string> {
    if (i >= v.size() || v[i].is_null()) return {};
    if (!v[i].is_string()) return std::unexpected(std::string("invalid type for field `") + name + "`, expected a string");
    out = v[i].get<std::string>();
    return {};
  };
  MOR_TRY(text_at(1, "outcome", input.outcome));
  MOR_TRY(text_at(2, "checkpoint_note", input.checkpoint_note));
  return input;
}

}  // namespace

// Both forms fill the same three fields. A field added to FinishContext has to be read here and in
// finish_from_array, whose limit of 3 elements would have to grow with it.
template <>
struct RecordDecoder<FinishContext> {
  static std::expected<FinishContext, std::string> decode(const Json& v) {
    if (v.is_array()) return finish_from_array(v);
    MOR_ASSIGN(RecordFields f, RecordFields::of(v));
    FinishContext input;
    MOR_ASSIGN(input.how, f.required<Finished>("how"));
    MOR_ASSIGN(input.outcome, f.optional<std::string>("outcome"));
    MOR_ASSIGN(input.checkpoint_note, f.optional<std::string>("checkpoint_note"));
    return input;
  }
};

// Each body takes the app state first and its arguments next, and MOR_ASSIGN returns at the first
// failure, so the vault isn't reached with an argument missing or malformed.
void register_context_state_commands(CommandTable& t) {
  t.add("context_head", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(std::string id, c.required<std::string>("id"));
    return answer(context_head(state->vault, id), context_head_json);
  });
  t.add("context_finish", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(std::string id, c.required<std::string>("id"));
    // Read after `id`: when both are wrong, the reply is about `id`.
    MOR_ASSIGN(FinishContext input, c.required_record<FinishContext>("input"));
    return answer(finish_context(state->vault, id, input), serialize_context);
  });
  t.add("context_reopen", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(std::string id, c.required<std::string>("id"));
    return answer(reopen_context(state->vault, id), serialize_context);
  });
  t.add("context_delete", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(std::string id, c.required<std::string>("id"));
    // delete_context works inside a transaction its caller opens, unlike finish_context and
    // reopen_context, which are given the vault itself.
    return answer_null(write_tx(state->vault, [&](WriteTx& tx) { return delete_context(tx, id); }));
  });
}

}  // namespace mor::app
