// The thought commands: the three plain lists, adding and editing, answers,
// states and flags, moving, restoring a move and deleting.
#include "app/commands/command_table.h"
#include "app/commands/record_fields.h"
#include "app/state/app_state.h"
#include "core/services/thoughts/entries_read.h"
#include "core/services/thoughts/entry_json.h"
#include "core/services/thoughts/thought_operations.h"

namespace mor::app {

// Fields are read in this order and the first one that fails ends the decoding with its own error.
// A record lacking both kind and body is therefore reported for kind alone. The rationale and the
// parent stay unset when absent, and add_entry receives them that way.
template <>
struct RecordDecoder<NewEntry> {
  static std::expected<NewEntry, std::string> decode(const Json& v) {
    MOR_ASSIGN(RecordFields f, RecordFields::of(v));
    NewEntry input;
    MOR_ASSIGN(input.context_id, f.required<std::string>("context_id"));
    MOR_ASSIGN(input.kind, f.required<EntryKind>("kind"));
    MOR_ASSIGN(input.body, f.required<std::string>("body"));
    MOR_ASSIGN(input.rationale, f.optional<std::string>("rationale"));
    MOR_ASSIGN(input.parent_id, f.optional<std::string>("parent_id"));
    return input;
  }
};

// No field is required, so an empty object decodes to a patch with nothing set. The id of the
// entry is not part of the record; entry_update takes it as a separate argument. The expected_rev
// is only carried along here and compared with nothing.
template <>
struct RecordDecoder<EntryPatch> {
  static std::expected<EntryPatch, std::string> decode(const Json& v) {
    MOR_ASSIGN(RecordFields f, RecordFields::of(v));
    EntryPatch patch;
    MOR_ASSIGN(patch.body, f.optional<std::string>("body"));
    MOR_ASSIGN(patch.rationale, f.optional<std::string>("rationale"));
    MOR_ASSIGN(patch.kind, f.optional<EntryKind>("kind"));
    MOR_ASSIGN(patch.expected_rev, f.optional<int64_t>("expected_rev"));
    return patch;
  }
};

// Used for the optional "answer" argument of entry_set_state. Once an answer is given, both its
// fields are required, so one with a body but no kind fails the whole command.
template <>
struct RecordDecoder<Answer> {
  static std::expected<Answer, std::string> decode(const Json& v) {
    MOR_ASSIGN(RecordFields f, RecordFields::of(v));
    Answer answer;
    MOR_ASSIGN(answer.kind, f.required<EntryKind>("kind"));
    MOR_ASSIGN(answer.body, f.required<std::string>("body"));
    return answer;
  }
};

namespace {

// These handlers ask for the app state before they read any argument. When it cannot be had, that
// error is the reply, whatever is wrong with the arguments.
void register_entry_lists(CommandTable& t) {
  t.add("entry_list", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(auto context_id, c.required<std::string>("context_id"));
    return answer(list_context_entries(state->vault, context_id),
                  [](const std::vector<Entry>& entries) { return entries_json(entries); });
  });
  t.add("entry_list_by_kind", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    // Both filters may be absent and then reach the service as empty optionals. The second is
    // called entry_state because state already names the app state in these handlers.
    MOR_ASSIGN(auto kind, c.optional<EntryKind>("kind"));
    MOR_ASSIGN(auto entry_state, c.optional<EntryState>("entry_state"));
    MOR_ASSIGN(auto limit, c.optional<int64_t>("limit"));
    // The default applies only when the caller sends no limit: a limit of 5 goes through as 5, and
    // an absent one becomes kEntryListByKindLimit.
    return answer(list_entries_by_kind(state->vault, kind, entry_state, limit.value_or(kEntryListByKindLimit)),
                  [](const std::vector<EntryListItem>& items) { return entry_list_items_json(items); });
  });
  t.add("entry_list_marked", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(auto limit, c.optional<int64_t>("limit"));
    return answer(list_marked_entries(state->vault, limit.value_or(kEntryListMarkedLimit)),
                  [](const std::vector<EntryListItem>& items) { return entry_list_items_json(items); });
  });
}

// All of these reply with one entry in the form entry_json gives it, or with the error of the
// service call that failed.
void register_entry_writes(CommandTable& t) {
  t.add("entry_add", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(NewEntry input, c.required_record<NewEntry>("input"));
    return answer(add_entry(state->vault, input), entry_json);
  });
  t.add("entry_update", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(auto id, c.required<std::string>("id"));
    // The argument is decoded in full before update_entry runs, so a patch with one malformed
    // field changes nothing, even if its other fields were fine.
    MOR_ASSIGN(EntryPatch patch, c.required_record<EntryPatch>("patch"));
    return answer(update_entry(state->vault, id, patch), entry_json);
  });
  t.add("entry_answer", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(auto question_id, c.required<std::string>("question_id"));
    // Only the text is taken here. A caller that has to choose the kind of the answer uses
    // entry_set_state with an answer record instead.
    MOR_ASSIGN(auto body, c.required<std::string>("body"));
    return answer(answer_question(state->vault, question_id, body), entry_json);
  });
  t.add("entry_set_state", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(auto id, c.required<std::string>("id"));
    MOR_ASSIGN(EntryState entry_state, c.required<EntryState>("entry_state"));
    // An absent answer is passed on as an empty optional, while a malformed one ends the command
    // here. The order matters: the state is not changed when the answer that came with it could
    // not be read.
    MOR_ASSIGN(std::optional<Answer> with_answer, c.optional_record<Answer>("answer"));
    return answer(change_entry_state(state->vault, id, entry_state, with_answer), entry_json);
  });
  t.add("entry_set_in_progress", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(auto id, c.required<std::string>("id"));
    // The wanted value is required rather than toggled, so one command both sets and clears the
    // flag, and sending the same call twice asks for the same result. entry_set_considered works
    // alike.
    MOR_ASSIGN(bool in_progress, c.required<bool>("in_progress"));
    return answer(mark_entry_in_progress(state->vault, id, in_progress), entry_json);
  });
  t.add("entry_set_considered", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(auto id, c.required<std::string>("id"));
    MOR_ASSIGN(bool considered, c.required<bool>("considered"));
    return answer(mark_entry_considered(state->vault, id, considered), entry_json);
  });
}

void register_entry_moves(CommandTable& t) {
  t.add("entry_move", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(auto id, c.required<std::string>("id"));
    MOR_ASSIGN(auto to_context_id, c.required<std::string>("to_context_id"));
    return answer(move_entry(state->vault, id, to_context_id), entry_json);
  });
  t.add("entry_restore_moved", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(auto id, c.required<std::string>("id"));
    // The caller names no destination, unlike in entry_move; restore_moved_entry has to find it
    // from the id.
    return answer(restore_moved_entry(state->vault, id), entry_json);
  });
  t.add("entry_delete", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(auto id, c.required<std::string>("id"));
    // There is no entry to show after a deletion, so success is answered with null, where the two
    // moves answer with the entry.
    return answer_null(delete_entry(state->vault, id));
  });
}

}  // namespace

// The handlers capture nothing and fetch the state from their context on each call, so registering
// needs only the table and no app state.
void register_entry_commands(CommandTable& t) {
  register_entry_lists(t);
  register_entry_writes(t);
  register_entry_moves(t);
}

}  // namespace mor::app
