// The context commands: creating, reading, listing and autosaving contexts,
// switching the active context, and putting a context into the Archive and
// back.
#include "app/commands/active_context.h"
#include "app/commands/command_table.h"
#include "app/commands/record_fields.h"
#include "app/state/app_state.h"
#include "core/records/context_json.h"
#include "core/services/archive/archive_operations.h"
#include "core/services/contexts/context_lists.h"
#include "core/services/contexts/context_operations.h"
#include "core/services/contexts/context_summary_json.h"
#include "core/vault/vault.h"

namespace mor::app {

// Which contexts `context_list` lists; no `finished` lists finished and unfinished alike.
struct ContextFilter {
  // Unset, true and false are three different requests, so a plain bool would not do.
  std::optional<bool> finished;
};

template <>
struct RecordDecoder<ContextFilter> {
  // An empty object is a valid filter and lists everything. Leaving out the `filter` argument
  // itself is refused, since the command reads it with required_record.
  static std::expected<ContextFilter, std::string> decode(const Json& v) {
    MOR_ASSIGN(RecordFields f, RecordFields::of(v));
    ContextFilter filter;
    MOR_ASSIGN(filter.finished, f.optional<bool>("finished"));
    return filter;
  }
};

template <>
struct RecordDecoder<NewContext> {
  // Only the title must be present. MOR_ASSIGN returns at the first failure, so a record with
  // several bad fields is refused for the first one in the order read here.
  static std::expected<NewContext, std::string> decode(const Json& v) {
    MOR_ASSIGN(RecordFields f, RecordFields::of(v));
    NewContext input;
    MOR_ASSIGN(input.title, f.required<std::string>("title"));
    MOR_ASSIGN(input.description, f.optional<std::string>("description"));
    MOR_ASSIGN(input.parent_id, f.optional<std::string>("parent_id"));
    MOR_ASSIGN(input.folder_id, f.optional<std::string>("folder_id"));
    return input;
  }
};

template <>
struct RecordDecoder<ContextPatch> {
  // No field is required: an empty object decodes to a patch with nothing set. The optionals keep
  // a field that was not sent apart from one sent as an empty string, which is a real value.
  static std::expected<ContextPatch, std::string> decode(const Json& v) {
    MOR_ASSIGN(RecordFields f, RecordFields::of(v));
    ContextPatch patch;
    MOR_ASSIGN(patch.title, f.optional<std::string>("title"));
    MOR_ASSIGN(patch.description, f.optional<std::string>("description"));
    MOR_ASSIGN(patch.current_state, f.optional<std::string>("current_state"));
    MOR_ASSIGN(patch.next_action, f.optional<std::string>("next_action"));
    MOR_ASSIGN(patch.scratchpad, f.optional<std::string>("scratchpad"));
    MOR_ASSIGN(patch.outcome, f.optional<std::string>("outcome"));
    MOR_ASSIGN(patch.expected_rev, f.optional<int64_t>("expected_rev"));
    return patch;
  }
};

namespace {

// Makes the context active once every vault lock is released, then answers it.
Outcome switch_to(const CommandContext& c, AppState& state, Result<Context> context) {
  // Taking the whole Result lets both callers pass on a failed lookup or creation; the active
  // context is then left as it was.
  if (!context) return reject(core_error_to_command_error(context.error()));
  auto switched = switch_active_context(c, state, context->id);
  // A context from context_create_and_switch has been created by now, and nothing here undoes that
  // when the switch is refused.
  if (!switched) return reject(switched.error());
  return OrderedJson(serialize_context(*context));
}

}  // namespace

// The bodies share one pattern: state first, then the arguments in declared order, then one vault
// operation whose result becomes the answer. The order decides which refusal the page sees when
// several apply, so a vault that is not ready is reported before a missing argument.
void register_context_commands(CommandTable& t) {
  t.add("context_create", [](const CommandContext& c) -> Outcome {
    // The local shared_ptr keeps the AppState alive until the body returns.
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(NewContext input, c.required_record<NewContext>("input"));
    return answer(create_context(state->vault, input), serialize_context);
  });
  t.add("context_get", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(std::string id, c.required<std::string>("id"));
    return answer(get_context(state->vault, id), serialize_context);
  });
  t.add("context_list", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(ContextFilter filter, c.required_record<ContextFilter>("filter"));
    return answer(list_context_summaries(state->vault, filter.finished), serialize_context_summaries);
  });
  t.add("context_summaries", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    // One wrong element refuses the whole list: ["c", 3] fails with "invalid type, expected a
    // string", which does not say which element it was.
    MOR_ASSIGN(auto ids, c.required<std::vector<std::string>>("ids"));
    return answer(context_summaries_of(state->vault, ids), serialize_context_summaries);
  });
  t.add("context_autosave", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(std::string id, c.required<std::string>("id"));
    MOR_ASSIGN(ContextPatch patch, c.required_record<ContextPatch>("patch"));
    // Required although it is a flag: a call without `settle` is refused rather than given a
    // default, and nothing is saved.
    MOR_ASSIGN(bool settle, c.required<bool>("settle"));
    return answer(autosave_context(state->vault, id, patch, settle), serialize_context);
  });
  t.add("context_switch", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(std::string to, c.required<std::string>("to"));
    // Switching writes nothing to the vault: the lookup holds the reader only.
    auto context = with_reader(*state->vault.shared,
                               [&](sql::Connection& conn) { return require_unarchived_context(conn, to); });
    // with_reader has returned by now, so the reader is no longer held when the switch begins, as
    // switch_to needs.
    return switch_to(c, *state, std::move(context));
  });
  t.add("context_create_and_switch", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(std::string title, c.required<std::string>("title"));
    // The commit's mor://changed goes out inside create_context, before the switch's event.
    return switch_to(c, *state, create_context(state->vault, NewContext{title}));
  });
  t.add("context_archive", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(std::string id, c.required<std::string>("id"));
    auto archived = archive_context(state->vault, id);
    // Runs only after the archiving succeeded, so a refused archive leaves the active context
    // alone. The check must also come before the result is moved into the answer below.
    if (archived) clear_archived_active_context(*state);
    return answer(std::move(archived), serialize_context);
  });
  t.add("context_restore", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(std::string id, c.required<std::string>("id"));
    // Answers through a serializer of its own, not the plain context that context_archive gives
    // back.
    return answer(restore_context(state->vault, id), serialize_restore_outcome);
  });
}

}  // namespace mor::app
