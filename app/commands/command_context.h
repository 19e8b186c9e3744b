// What a command's task reads its inputs through: the injected states first,
// then the named arguments in the order the command declares them. Every
// refusal here is a bare text and comes before the body runs.
//
// Refusal texts:
//   missing key   invalid args `KEY` for command `NAME`: command NAME missing required key KEY
//   wrong shape   invalid args `KEY` for command `NAME`: invalid type, expected TYPE
//   key repeated  invalid args `KEY` for command `NAME`: the arguments name a key twice
//   raw bytes     invalid args `KEY` for command `NAME`: command NAME expected a value for key KEY but the IPC
//                 call used a bytes payload
// A wrong-shape refusal names the key and the expected type, never the value:
// arguments can carry API keys and tokens.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/commands/command_call.h"
#include "app/commands/command_error.h"
#include "app/commands/managed_states.h"
#include "core/records/entity_type.h"

namespace mor::app {

// A command's answer, or the value its call is rejected with.
using Outcome = std::expected<std::variant<OrderedJson, RawBytes>, OrderedJson>;

inline std::unexpected<OrderedJson> reject(const CommandError& error) {
  return std::unexpected(command_error_to_value(error));
}
inline std::unexpected<OrderedJson> reject_text(std::string text) { return std::unexpected(OrderedJson(std::move(text))); }

// The word of an enumeration argument: a JSON string, or a one-key object
// whose key is the word and whose value is null. Null for any other form.
const std::string* enum_word_of(const Json& v);

// How a command kept to the main window refuses another window: a code and a
// sentence naming what the command manages.
struct MainWindowOnly {
  std::string_view code;
  std::string_view message;
};
inline constexpr MainWindowOnly kProposalsMainWindowOnly{"proposal_not_here",
                                                         "proposals can only be managed from the main window"};
inline constexpr MainWindowOnly kKnowledgeMainWindowOnly{"knowledge_not_here",
                                                         "Knowledge can only be managed from the main window"};
inline constexpr MainWindowOnly kMcpMainWindowOnly{"mcp_not_here", "AI clients can only be managed from the main window"};

// Reads one JSON value as T, or says what was expected (a noun phrase).
template <class T>
struct ArgDecoder;

template <>
struct ArgDecoder<std::string> {
  static std::expected<std::string, std::string> decode(const Json& v);
};
template <>
struct ArgDecoder<int64_t> {
  static std::expected<int64_t, std::string> decode(const Json& v);
};
template <>
struct ArgDecoder<uint64_t> {
  static std::expected<uint64_t, std::string> decode(const Json& v);
};
template <>
struct ArgDecoder<bool> {
  static std::expected<bool, std::string> decode(const Json& v);
};
template <>
struct ArgDecoder<double> {
  static std::expected<double, std::string> decode(const Json& v);
};
template <>
struct ArgDecoder<Json> {
  static std::expected<Json, std::string> decode(const Json& v) { return v; }
};
template <>
struct ArgDecoder<EntityType> {
  static std::expected<EntityType, std::string> decode(const Json& v);
};
template <class T>
struct ArgDecoder<std::vector<T>> {
  static std::expected<std::vector<T>, std::string> decode(const Json& v) {
    if (!v.is_array()) return std::unexpected("a sequence");
    std::vector<T> out;
    for (const Json& item : v) {
      auto one = ArgDecoder<T>::decode(item);
      if (!one) return std::unexpected(one.error());
      out.push_back(std::move(*one));
    }
    return out;
  }
};

// Reads one record argument (a JSON object decoded by field name), or gives the
// whole reason it cannot: a missing field, or a field of the wrong type.
template <class T>
struct RecordDecoder;

class CommandContext {
 public:
  explicit CommandContext(const CommandCall& call) : call_(call) {}

  const std::string& name() const { return call_.name; }
  const std::string& window() const { return call_.window; }
  const CommandPayload& payload() const { return call_.args; }

  std::expected<std::shared_ptr<AppState>, OrderedJson> app_state() const;
  // The desktop shell's facilities; none in the command host.
  std::shared_ptr<ShellServices> shell() const { return call_.states ? call_.states->shell() : nullptr; }
  // The Knowledge index and its model; none until setup has started it.
  std::shared_ptr<KnowledgeIndexer> knowledge() const { return call_.states ? call_.states->knowledge() : nullptr; }
  // The local MCP socket's setup; none until setup has registered it.
  std::shared_ptr<const LocalApiSetup> local_api() const {
    return call_.states ? call_.states->local_api() : nullptr;
  }
  // The guard of the commands kept to the main window: the window label first
  // (refused with `refusal`), then the state (the bare "the vault is not open").
  std::expected<std::shared_ptr<AppState>, OrderedJson> require_main_window(const MainWindowOnly& refusal) const;

  template <class T>
  std::expected<T, OrderedJson> required(std::string_view key) const {
    MOR_ASSIGN(const Json* member, member_of(key));
    if (!member) return std::unexpected(invalid_args(key, missing_key_reason(key)));
    return decode<T>(key, *member);
  }

  template <class T>
  std::expected<T, OrderedJson> required_record(std::string_view key) const {
    MOR_ASSIGN(const Json* member, member_of(key));
    if (!member) return std::unexpected(invalid_args(key, missing_key_reason(key)));
    auto decoded = RecordDecoder<T>::decode(*member);
    if (!decoded) return std::unexpected(invalid_args(key, decoded.error()));
    return std::move(*decoded);
  }

  template <class T>
  std::expected<std::optional<T>, OrderedJson> optional_record(std::string_view key) const {
    MOR_ASSIGN(const Json* member, member_of(key));
    if (!member || member->is_null()) return std::optional<T>{};
    auto decoded = RecordDecoder<T>::decode(*member);
    if (!decoded) return std::unexpected(invalid_args(key, decoded.error()));
    return std::optional<T>(std::move(*decoded));
  }

  template <class T>
  std::expected<std::optional<T>, OrderedJson> optional(std::string_view key) const {
    MOR_ASSIGN(const Json* member, member_of(key));
    if (!member || member->is_null()) return std::optional<T>{};
    MOR_ASSIGN(T value, decode<T>(key, *member));
    return std::optional<T>(std::move(value));
  }

 private:
  // The member with the key; null when it is absent (or the arguments are no object).
  std::expected<const Json*, OrderedJson> member_of(std::string_view key) const;
  OrderedJson invalid_args(std::string_view key, std::string_view reason) const;
  std::string missing_key_reason(std::string_view key) const;

  template <class T>
  std::expected<T, OrderedJson> decode(std::string_view key, const Json& value) const {
    auto decoded = ArgDecoder<T>::decode(value);
    if (!decoded) return std::unexpected(invalid_args(key, "invalid type, expected " + decoded.error()));
    return std::move(*decoded);
  }

  const CommandCall& call_;
};

// Turns a vault result into an answer: JSON through `to_json`, or the error's CommandError.
template <class T, class ToJson>
Outcome answer(Result<T> result, ToJson&& to_json) {
  if (!result) return reject(core_error_to_command_error(result.error()));
  return OrderedJson(to_json(*result));
}

inline Outcome answer_null(Status result) {
  if (!result) return reject(core_error_to_command_error(result.error()));
  return OrderedJson(nullptr);
}

}  // namespace mor::app
