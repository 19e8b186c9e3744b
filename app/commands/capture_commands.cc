// The capture commands whose operations exist so far: capturing and the Inbox count.
#include "app/commands/command_table.h"
#include "app/commands/record_fields.h"
#include "app/state/app_state.h"
#include "core/records/capture_json.h"
#include "core/services/inbox_count.h"
#include "core/services/vault_operations.h"

namespace mor::app {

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
}

}  // namespace mor::app
