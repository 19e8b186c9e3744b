// A KeyStore in memory for unit tests, with a failure text to answer instead
// of the entries when a test sets one.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "ai/keys/key_store.h"

namespace mor::ai::testing {

class MemoryKeyStore final : public KeyStore {
 public:
  std::expected<std::optional<SecretText>, std::string> get_credential(std::string_view account) override;
  std::expected<void, std::string> set_credential(std::string_view account, const SecretText& text) override;
  std::expected<bool, std::string> delete_credential(std::string_view account) override;

  // Every operation fails with this text while it is set.
  void fail_with(std::optional<std::string> text);
  // The entry's text as stored, for checks; none when absent.
  std::optional<std::string> entry(std::string_view account) const;
  void put(std::string_view account, std::string_view text);
  size_t writes() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> entries_;
  std::optional<std::string> failure_;
  size_t writes_ = 0;
};

}  // namespace mor::ai::testing
