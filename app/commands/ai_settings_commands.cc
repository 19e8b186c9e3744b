// The AI connection settings: reading them, saving and deleting connections,
// saving and removing their keys, and the two token caps. Every command
// answers the whole settings view. A change is made under the settings lock
// and written at once; a refused change or a settings file that cannot be
// written leaves memory and file as they were. Credential-store calls and
// cancelling runs happen outside the settings lock.
#include "ai/gateway/gateway_runs.h"
#include "ai/keys/connection_key.h"
#include "ai/settings/connection_edit.h"
#include "app/commands/ai_command_guard.h"
#include "app/commands/ai_settings_view.h"
#include "app/commands/command_table.h"
#include "app/commands/record_fields.h"
#include "app/settings/device_settings_file.h"
#include "core/base/ids.h"

namespace mor::app {

template <>
struct RecordDecoder<ai::ConnectionInput> {
  static std::expected<ai::ConnectionInput, std::string> decode(const Json& v) {
    MOR_ASSIGN(RecordFields f, RecordFields::of(v));
    ai::ConnectionInput input;
    MOR_ASSIGN(input.id, f.optional<std::string>("id"));
    MOR_ASSIGN(auto kind, f.optional<std::string>("kind"));
    MOR_ASSIGN(auto name, f.optional<std::string>("name"));
    MOR_ASSIGN(auto address, f.optional<std::string>("address"));
    MOR_ASSIGN(auto confirm, f.optional<bool>("confirm_unencrypted_network"));
    MOR_ASSIGN(auto model, f.optional<std::string>("model"));
    MOR_ASSIGN(input.context_tokens, f.optional<uint64_t>("context_tokens"));
    MOR_ASSIGN(input.max_output, f.optional<uint64_t>("max_output"));
    input.kind = kind.value_or("");
    input.name = name.value_or("");
    input.address = address.value_or("");
    input.confirm_unencrypted_network = confirm.value_or(false);
    input.model = model.value_or("");
    return input;
  }
};

namespace {

using Change = std::function<ai::EditResult(ai::AiDeviceSettings&)>;

// Applies `change` to the held settings and writes the file, holding the
// settings lock from the first read until the file is written.
ai::EditResult change_ai_settings(AppState& state, const Change& change) {
  std::lock_guard lock(state.settings_lock);
  ai::AiDeviceSettings before = state.settings.ai;
  if (auto changed = change(state.settings.ai); !changed) {
    state.settings.ai = std::move(before);
    return changed;
  }
  if (auto written = write_device_settings(state.settings, state.settings_path); !written) {
    state.settings.ai = std::move(before);
    return std::unexpected(CommandError{"shell", "the settings could not be saved: " + written.error().display()});
  }
  return {};
}

Outcome view_of(const AiCommandStates& s) {
  return OrderedJson(ai_settings_view(current_ai_settings(*s.state), s.gateway->address_override, *s.gateway->key_store));
}

Outcome view_after(const AiCommandStates& s, const ai::EditResult& done) {
  if (!done) return reject(done.error());
  return view_of(s);
}

// find_connection on the held settings; its refusal as the command's.
std::expected<ai::Connection, OrderedJson> connection_named(const AiCommandStates& s, std::string_view id) {
  auto found = ai::find_connection(guarded_ai_settings(*s.state), id);
  if (!found) return reject(found.error());
  return std::move(*found);
}

// Removing a key stops the connection's runs first, so none sends with it afterwards.
ai::EditResult stop_runs_and_delete_key(const AiCommandStates& s, std::string_view id, std::string_view reason) {
  ai::cancel_connection_runs(*s.gateway, id, reason);
  if (auto deleted = ai::delete_connection_key(*s.gateway->key_store, id); !deleted)
    return std::unexpected(ai::key_error_to_command_error(deleted.error()));
  return {};
}

}  // namespace

void register_ai_settings_commands(CommandTable& t) {
  t.add("ai_settings_get", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto s, require_main_window_for_ai(c));
    return view_of(s);
  });
  t.add("ai_connection_save", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto s, require_main_window_for_ai(c));
    MOR_ASSIGN(auto input, c.required_record<ai::ConnectionInput>("input"));
    return view_after(s, change_ai_settings(*s.state, [&](ai::AiDeviceSettings& settings) {
                        return ai::save_connection_input(settings, input, new_uuid_v7());
                      }));
  });
  t.add("ai_connection_delete", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto s, require_main_window_for_ai(c));
    MOR_ASSIGN(auto id, c.required<std::string>("id"));
    MOR_ASSIGN(auto connection, connection_named(s, id));
    if (auto stopped = stop_runs_and_delete_key(s, connection.id, "connection_removed"); !stopped)
      return reject(stopped.error());
    return view_after(s, change_ai_settings(*s.state, [&](ai::AiDeviceSettings& settings) -> ai::EditResult {
                        ai::remove_connection(settings.connections, connection.id);
                        return {};
                      }));
  });
  t.add("ai_key_set", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto s, require_main_window_for_ai(c));
    MOR_ASSIGN(auto connection_id, c.required<std::string>("connection_id"));
    MOR_ASSIGN(auto typed, c.required<std::string>("key"));
    ai::SecretText key(typed);
    ai::wipe(typed);
    MOR_ASSIGN(auto confirm, c.required<bool>("confirm_unencrypted_network"));
    auto saved = ai::save_connection_key(guarded_ai_settings(*s.state), s.gateway->address_override,
                                         *s.gateway->key_store, connection_id, std::move(key), confirm);
    return view_after(s, saved);
  });
  t.add("ai_key_remove", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto s, require_main_window_for_ai(c));
    MOR_ASSIGN(auto connection_id, c.required<std::string>("connection_id"));
    MOR_ASSIGN(auto connection, connection_named(s, connection_id));
    return view_after(s, stop_runs_and_delete_key(s, connection.id, "key_removed"));
  });
  t.add("ai_limits_set", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto s, require_main_window_for_ai(c));
    MOR_ASSIGN(auto input_cap, c.required<uint64_t>("input_cap"));
    MOR_ASSIGN(auto output_cap, c.required<uint64_t>("output_cap"));
    return view_after(s, change_ai_settings(*s.state, [&](ai::AiDeviceSettings& settings) {
                        return ai::set_token_caps(settings, input_cap, output_cap);
                      }));
  });
}

}  // namespace mor::app
