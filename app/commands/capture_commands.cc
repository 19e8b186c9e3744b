// The capture commands: capturing, the lists and the Inbox count, rewording,
// starring and steps, moves in the task tree, filing, archiving and deleting.
#include "app/commands/command_table.h"
#include "app/commands/record_fields.h"
#include "app/state/app_state.h"
#include "core/records/capture_json.h"
#include "core/records/context_json.h"
#include "core/services/captures/capture_list_json.h"
#include "core/services/captures/capture_operations.h"
#include "core/services/captures/inbox_count.h"
#include "core/services/thoughts/entry_json.h"
#include "core/services/vault_operations.h"

namespace mor::app {

// The word decoders hand decode_word a phrase that ends the refusal text: state "archived" is
// refused with "expected one of inbox, filed, dismissed". The phrase is written by hand, so a word
// added to the matching from_word function has to be added here too.
template <>
struct ArgDecoder<TriageState> {
  static std::expected<TriageState, std::string> decode(const Json& v) {
    return decode_word<TriageState>(v, triage_state_from_word, "one of inbox, filed, dismissed");
  }
};
template <>
struct ArgDecoder<TaskStep> {
  static std::expected<TaskStep, std::string> decode(const Json& v) {
    return decode_word<TaskStep>(v, task_step_from_word, "one of not_started, in_progress, done");
  }
};
template <>
struct ArgDecoder<MovePlace> {
  static std::expected<MovePlace, std::string> decode(const Json& v) {
    return decode_word<MovePlace>(v, move_place_from_word, "one of before, after, inside");
  }
};

// Both fields may be missing: {} is a valid filter, and one without a state lists captures of
// every state. The limit must be a whole number, so 1.5 is refused.
template <>
struct RecordDecoder<CaptureFilter> {
  static std::expected<CaptureFilter, std::string> decode(const Json& v) {
    MOR_ASSIGN(RecordFields f, RecordFields::of(v));
    CaptureFilter filter;
    MOR_ASSIGN(filter.state, f.optional<TriageState>("state"));
    MOR_ASSIGN(filter.limit, f.optional<int64_t>("limit"));
    return filter;
  }
};

// A null field reads like a missing one, so {"step": "done", "priority": null} carries only a
// step. Priority is an optional bool so that an explicit false stays distinct from not being
// mentioned.
template <>
struct RecordDecoder<CapturePatch> {
  static std::expected<CapturePatch, std::string> decode(const Json& v) {
    MOR_ASSIGN(RecordFields f, RecordFields::of(v));
    CapturePatch patch;
    MOR_ASSIGN(patch.priority, f.optional<bool>("priority"));
    MOR_ASSIGN(patch.step, f.optional<TaskStep>("step"));
    return patch;
  }
};

// The target may be missing but the place may not: {"ids": ["a"]} is refused with "missing field
// `place`". Fields are read in this order and the first bad one ends the decoding, so a record
// with several faults reports just the first.
template <>
struct RecordDecoder<CaptureMove> {
  static std::expected<CaptureMove, std::string> decode(const Json& v) {
    MOR_ASSIGN(RecordFields f, RecordFields::of(v));
    CaptureMove mv;
    MOR_ASSIGN(mv.ids, f.required<std::vector<std::string>>("ids"));
    MOR_ASSIGN(mv.target_id, f.optional<std::string>("target_id"));
    MOR_ASSIGN(mv.place, f.required<MovePlace>("place"));
    return mv;
  }
};

// Only the text is required. Missing fields reach create_capture as empty optionals, not as
// made-up defaults, and nothing here checks whether the given fields fit together.
template <>
struct RecordDecoder<NewCapture> {
  static std::expected<NewCapture, std::string> decode(const Json& v) {
    MOR_ASSIGN(RecordFields f, RecordFields::of(v));
    NewCapture input;
    MOR_ASSIGN(input.text, f.required<std::string>("text"));
    MOR_ASSIGN(input.kind, f.optional<EntryKind>("kind"));
    MOR_ASSIGN(input.source, f.optional<std::string>("source"));
    MOR_ASSIGN(input.input_mode, f.optional<InputMode>("input_mode"));
    MOR_ASSIGN(input.audio_sha256, f.optional<std::string>("audio_sha256"));
    MOR_ASSIGN(input.audio_mime, f.optional<std::string>("audio_mime"));
    MOR_ASSIGN(input.audio_ms, f.optional<int64_t>("audio_ms"));
    MOR_ASSIGN(input.during_context_id, f.optional<std::string>("during_context_id"));
    MOR_ASSIGN(input.context_id, f.optional<std::string>("context_id"));
    MOR_ASSIGN(input.parent_id, f.optional<std::string>("parent_id"));
    return input;
  }
};

// Handlers follow one path: take the app state, decode the arguments in order, call one vault
// operation and let answer turn its result into JSON or a refusal. Decoding comes first, so a call
// with bad arguments returns before it can change the vault. The quoted argument names are part of
// what pages send and also appear in the refusal texts.
void register_capture_commands(CommandTable& t) {
  t.add("capture_create", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(NewCapture input, c.required_record<NewCapture>("input"));
    return answer(create_capture(state->vault, input), capture_json);
  });
  t.add("capture_inbox_count", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    return answer(capture_inbox_count(state->vault), [](int64_t n) { return n; });
  });
  t.add("capture_list", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    // The filter argument itself is required even though its fields are not; listing everything
    // takes an empty record.
    MOR_ASSIGN(CaptureFilter filter, c.required_record<CaptureFilter>("filter"));
    return answer(list_captures(state->vault, filter), capture_list_json);
  });
  t.add("capture_edit", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(std::string id, c.required<std::string>("id"));
    MOR_ASSIGN(std::string text, c.required<std::string>("text"));
    MOR_ASSIGN(std::optional<std::string> expected, c.optional<std::string>("expected"));
    return answer(edit_capture(state->vault, id, text, expected), capture_json);
  });
  t.add("capture_use_wording", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(std::string id, c.required<std::string>("id"));
    // Picks between wordings already stored and takes no text. After "call the shop" was edited to
    // "call the garden shop", true brings back "call the shop".
    MOR_ASSIGN(bool original, c.required<bool>("original"));
    return answer(choose_capture_wording(state->vault, id, original), capture_json);
  });
  t.add("capture_set_transcript", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(std::string id, c.required<std::string>("id"));
    MOR_ASSIGN(std::string text, c.required<std::string>("text"));
    MOR_ASSIGN(std::optional<std::string> engine, c.optional<std::string>("engine"));
    return answer(set_capture_transcript(state->vault, id, text, engine), capture_json);
  });
  t.add("capture_update", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(std::string id, c.required<std::string>("id"));
    MOR_ASSIGN(CapturePatch patch, c.required_record<CapturePatch>("patch"));
    return answer(update_capture(state->vault, id, patch), capture_json);
  });
  t.add("capture_update_many", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    // A lone string is refused with "expected a sequence"; it is not taken as a list of one.
    MOR_ASSIGN(auto ids, c.required<std::vector<std::string>>("ids"));
    MOR_ASSIGN(CapturePatch patch, c.required_record<CapturePatch>("patch"));
    return answer(update_captures(state->vault, ids, patch), [](int64_t n) { return n; });
  });
  t.add("capture_move", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(CaptureMove mv, c.required_record<CaptureMove>("mv"));
    // Answers how many captures moved. Repeating a move that has already taken effect answers 0,
    // which is a success and not a refusal.
    return answer(move_captures(state->vault, mv), [](int64_t n) { return n; });
  });
  t.add("capture_file", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(std::string capture_id, c.required<std::string>("capture_id"));
    MOR_ASSIGN(std::string context_id, c.required<std::string>("context_id"));
    MOR_ASSIGN(std::optional<EntryKind> kind, c.optional<EntryKind>("kind"));
    // The reply is the entry made in the context, not the capture, hence entry_json here where
    // most handlers use capture_json.
    return answer(file_capture(state->vault, capture_id, context_id, kind), entry_json);
  });
  t.add("capture_start_context", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(std::string capture_id, c.required<std::string>("capture_id"));
    // Without a title the new context takes the capture's wording. A capture that has subtasks is
    // refused, whatever the title.
    MOR_ASSIGN(std::optional<std::string> title, c.optional<std::string>("title"));
    MOR_ASSIGN(std::optional<std::string> parent_id, c.optional<std::string>("parent_id"));
    return answer(start_context_from_capture(state->vault, capture_id, title, parent_id), serialize_context);
  });
  // Archiving, restoring and deleting answer how many captures changed, subtasks included.
  const auto on_ids = [&t](std::string name, Result<int64_t> (*op)(const Vault&, const std::vector<std::string>&)) {
    // The operation is captured by value because the handler stays in the table after on_ids has
    // returned. The table reference is held by on_ids alone, which is not used beyond this
    // function.
    t.add(std::move(name), [op](const CommandContext& c) -> Outcome {
      MOR_ASSIGN(auto state, c.app_state());
      MOR_ASSIGN(auto ids, c.required<std::vector<std::string>>("ids"));
      return answer(op(state->vault, ids), [](int64_t n) { return n; });
    });
  };
  // Naming a parent is enough to reach its subtasks: dismissing a task with one subtask answers 2.
  on_ids("capture_dismiss", dismiss_captures);
  on_ids("capture_restore", restore_captures);
  on_ids("capture_delete", delete_captures);
}

}  // namespace mor::app
