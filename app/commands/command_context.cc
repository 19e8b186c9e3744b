/*
 * Reads a command's injected state and named arguments, and words the refusals given when either
 * is unusable. The templates in the header fetch a member by key, hand it to the decoder of the
 * wanted type, and wrap the decoder's short noun phrase into the full refusal text.
 */
#include "app/commands/command_context.h"

#include <fmt/format.h>

#include <limits>

namespace mor::app {

// {"auto": null} gives "auto"; {"auto": 1} or a second key gives null. The pointer leads into `v`,
// so it must not outlive it.
const std::string* enum_word_of(const Json& v) {
  if (v.is_string()) return &v.get_ref<const std::string&>();
  if (v.is_object() && v.size() == 1 && v.begin().value().is_null()) return &v.begin().key();
  return nullptr;
}

std::expected<std::string, std::string> ArgDecoder<std::string>::decode(const Json& v) {
  if (!v.is_string()) return std::unexpected("a string");
  return v.get<std::string>();
}

std::expected<int64_t, std::string> ArgDecoder<int64_t>::decode(const Json& v) {
  // The library counts unsigned values as integers too, so this branch is left with the signed
  // ones. Unsigned ones go on to the range check: 9223372036854775807 passes and one more is
  // refused.
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<int64_t>();
  if (v.is_number_unsigned() && v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
    return static_cast<int64_t>(v.get<uint64_t>());
  return std::unexpected("a signed 64-bit integer");
}

std::expected<uint64_t, std::string> ArgDecoder<uint64_t>::decode(const Json& v) {
  if (v.is_number_unsigned()) return v.get<uint64_t>();
  return std::unexpected("a non-negative integer");
}

std::expected<bool, std::string> ArgDecoder<bool>::decode(const Json& v) {
  if (!v.is_boolean()) return std::unexpected("a boolean");
  return v.get<bool>();
}

// Whole numbers are accepted too: 3 reads as 3.0.
std::expected<double, std::string> ArgDecoder<double>::decode(const Json& v) {
  if (!v.is_number()) return std::unexpected("a number");
  return v.get<double>();
}

std::expected<EntityType, std::string> ArgDecoder<EntityType>::decode(const Json& v) {
  constexpr std::string_view kExpected =
      "one of context, entry, capture, ref, checkpoint, exploration, exploration_note";
  const std::string* word = enum_word_of(v);
  // A value that is no word and a word that is unknown both end as nullopt and share one refusal.
  auto type = word ? entity_type_from_word(*word) : std::nullopt;
  if (!type) return std::unexpected(std::string(kExpected));
  return *type;
}

std::expected<std::shared_ptr<AppState>, OrderedJson> CommandContext::app_state() const {
  auto state = call_.states ? call_.states->app_state() : nullptr;
  if (!state) return reject_text(fmt::format("`state` of command `{}` is not ready yet; try again", call_.name));
  return state;
}

std::expected<std::shared_ptr<AppState>, OrderedJson> CommandContext::require_main_window(
    const MainWindowOnly& refusal) const {
  // The label is tested before the state, so another window gets the coded refusal even while no
  // vault is open.
  if (call_.window != "main") return reject({std::string(refusal.code), std::string(refusal.message)});
  auto state = call_.states ? call_.states->app_state() : nullptr;
  if (!state) return reject_text("the vault is not open");
  return state;
}

std::expected<const Json*, OrderedJson> CommandContext::member_of(std::string_view key) const {
  if (std::holds_alternative<RawBytes>(call_.args))
    return std::unexpected(invalid_args(
        key, fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload", call_.name,
                         key)));
  const Json& args = std::get<Json>(call_.args);
  // JSON text cannot produce a binary value, so one here serves as the mark for arguments that
  // repeat a key.
  if (args.is_binary()) return std::unexpected(invalid_args(key, "the arguments name a key twice"));
  // Null reads as an absent key: a missing-key refusal from `required`, an empty value from
  // `optional`.
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

OrderedJson CommandContext::invalid_args(std::string_view key, std::string_view reason) const {
  return OrderedJson(fmt::format("invalid args `{}` for command `{}`: {}", key, call_.name, reason));
}

std::string CommandContext::missing_key_reason(std::string_view key) const {
  return fmt::format("command {} missing required key {}", call_.name, key);
}

}  // namespace mor::app
