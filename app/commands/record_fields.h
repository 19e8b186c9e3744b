// Reading the fields of a record argument by name. Keys a record does not ask
// for are ignored; an optional field that is missing or null is not given.
//
// Refusal reasons (the command layer wraps them in its "invalid args" text):
//   not an object   invalid type, expected an object
//   key repeated    an object names a key twice
//   missing field   missing field `NAME`
//   wrong shape     invalid type for field `NAME`, expected TYPE
// As with named arguments, a reason never quotes the value.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/commands/command_context.h"
#include "core/records/capture.h"
#include "core/records/entry.h"
#include "core/records/link.h"

namespace mor::app {

// Reads the word of an enumeration (enum_word_of), or says which words were expected.
template <class E>
std::expected<E, std::string> decode_word(const Json& v, std::optional<E> (*from_word)(std::string_view),
                                          std::string_view expected) {
  const std::string* word = enum_word_of(v);
  auto value = word ? from_word(*word) : std::nullopt;
  if (!value) return std::unexpected(std::string(expected));
  return *value;
}

template <>
struct ArgDecoder<EntryKind> {
  static std::expected<EntryKind, std::string> decode(const Json& v);
};
template <>
struct ArgDecoder<EntryState> {
  static std::expected<EntryState, std::string> decode(const Json& v);
};
template <>
struct ArgDecoder<Relation> {
  static std::expected<Relation, std::string> decode(const Json& v);
};
template <>
struct ArgDecoder<InputMode> {
  static std::expected<InputMode, std::string> decode(const Json& v);
};

class RecordFields {
 public:
  static std::expected<RecordFields, std::string> of(const Json& value);
  // As `of`, and also a list of the record's fields in their declared order
  // (missing ones at the end): refused when longer than `declared`.
  static std::expected<RecordFields, std::string> of_object_or_list(const Json& value,
                                                                    std::span<const std::string_view> declared);

  template <class T>
  std::expected<T, std::string> required(std::string_view field) const {
    auto it = object_->find(field);
    if (it == object_->end()) return std::unexpected(missing_field_reason(field));
    return decode<T>(field, *it);
  }

  template <class T>
  std::expected<std::optional<T>, std::string> optional(std::string_view field) const {
    auto it = object_->find(field);
    if (it == object_->end() || it->is_null()) return std::optional<T>{};
    MOR_ASSIGN(T value, decode<T>(field, *it));
    return std::optional<T>(std::move(value));
  }

  // As `optional`, but only an absent field is not given: a null is the wrong type.
  template <class T>
  std::expected<std::optional<T>, std::string> optional_not_null(std::string_view field) const {
    auto it = object_->find(field);
    if (it == object_->end()) return std::optional<T>{};
    MOR_ASSIGN(T value, decode<T>(field, *it));
    return std::optional<T>(std::move(value));
  }

 private:
  explicit RecordFields(const Json& object) : object_(&object) {}
  explicit RecordFields(std::shared_ptr<const Json> owned) : owned_(std::move(owned)), object_(owned_.get()) {}
  static std::string missing_field_reason(std::string_view field);
  static std::string wrong_type_reason(std::string_view field, std::string_view expected);

  template <class T>
  static std::expected<T, std::string> decode(std::string_view field, const Json& value) {
    auto decoded = ArgDecoder<T>::decode(value);
    if (!decoded) return std::unexpected(wrong_type_reason(field, decoded.error()));
    return std::move(*decoded);
  }

  std::shared_ptr<const Json> owned_;  // the object built from a list
  const Json* object_;
};

}  // namespace mor::app
