// The program's handle on the system credential store for one service name:
// named entries of text, each read, written or removed whole. Nothing is
// cached. Every operation may run on any thread, several at once; none ever
// asks the user anything (a locked store answers as refused access).
//
// Failure texts:
//   "the credential store failed: {the platform's text}"
//   "the credential store refused access: {the platform's text}"
//   "what the credential store holds is not readable text"
//   "this system's credential store could not be opened"
//   "the credential store failed"
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "ai/keys/secret_text.h"

namespace mor::ai {

inline constexpr std::string_view kStoreNotOpened = "this system's credential store could not be opened";
inline constexpr std::string_view kStoreNotText = "what the credential store holds is not readable text";
inline constexpr std::string_view kStoreFailed = "the credential store failed";

std::string store_failed_text(std::string_view platform_text);
std::string store_refused_text(std::string_view platform_text);

class KeyStore {
 public:
  virtual ~KeyStore() = default;
  // The entry's text, nothing when there is no such entry, or a failure text.
  virtual std::expected<std::optional<SecretText>, std::string> get_credential(std::string_view account) = 0;
  // Creates or replaces the entry.
  virtual std::expected<void, std::string> set_credential(std::string_view account, const SecretText& text) = 0;
  // Whether there was an entry to remove.
  virtual std::expected<bool, std::string> delete_credential(std::string_view account) = 0;
};

}  // namespace mor::ai
