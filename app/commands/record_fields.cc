/*
 * Turns JSON arguments into enumeration values and into records whose fields are read by name. The
 * ArgDecoder specializations hand decode_word a word lookup and the list of words to show on
 * refusal; RecordFields then puts the field's name around that list. A RecordFields made by `of`
 * points into the caller's JSON, which must outlive it, while one made from a list shares
 * ownership of the object built for it.
 */
#include "app/commands/record_fields.h"

#include <fmt/format.h>

namespace mor::app {

// The words in the message are written out by hand and have to be kept in step with
// entry_kind_from_word.
std::expected<EntryKind, std::string> ArgDecoder<EntryKind>::decode(const Json& v) {
  return decode_word<EntryKind>(v, entry_kind_from_word,
                                "one of thought, observation, question, decision, insight, action, fact");
}

std::expected<EntryState, std::string> ArgDecoder<EntryState>::decode(const Json& v) {
  return decode_word<EntryState>(v, entry_state_from_word, "one of open, resolved, dropped, superseded");
}

std::expected<Relation, std::string> ArgDecoder<Relation>::decode(const Json& v) {
  return decode_word<Relation>(v, relation_from_word,
                               "one of related, derived_from, answers, supersedes, evolved_from, cites");
}

std::expected<InputMode, std::string> ArgDecoder<InputMode>::decode(const Json& v) {
  return decode_word<InputMode>(v, input_mode_from_word, "one of text, voice");
}

std::expected<RecordFields, std::string> RecordFields::of(const Json& value) {
  // A transport that reads repeated keys marks their object as a binary value.
  if (value.is_binary()) return std::unexpected("an object names a key twice");
  if (!value.is_object()) return std::unexpected("invalid type, expected an object");
  return RecordFields(value);
}

std::expected<RecordFields, std::string> RecordFields::of_object_or_list(const Json& value,
                                                                       std::span<const std::string_view> declared) {
  if (!value.is_array()) return of(value);
  // Also keeps declared[i] below within bounds.
  if (value.size() > declared.size())
    return std::unexpected(fmt::format("invalid length {}, expected at most {} fields", value.size(), declared.size()));
  auto object = std::make_shared<Json>(Json::object());
  // With `title` and `body` declared, ["Plan"] becomes {"title": "Plan"}; `body` stays absent, as
  // if an object had left it out.
  for (size_t i = 0; i < value.size(); ++i) (*object)[std::string(declared[i])] = value[i];
  return RecordFields(std::shared_ptr<const Json>(std::move(object)));
}

std::string RecordFields::missing_field_reason(std::string_view field) {
  return fmt::format("missing field `{}`", field);
}

std::string RecordFields::wrong_type_reason(std::string_view field, std::string_view expected) {
  return fmt::format("invalid type for field `{}`, expected {}", field, expected);
}

}  // namespace mor::app
