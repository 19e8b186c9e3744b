// The KeyStore over the Secret Service (libsecret), the desktop's credential
// store. An entry is an item with the attributes service = the service name
// and account = the entry's name; it is written to the default collection.
//
// Nothing here ever prompts: an item in a locked collection, or a locked
// default collection, is reported as refused access without being unlocked.
// Lookups search without unlocking and fetch the secret of an unlocked item
// only, into libsecret's non-pageable memory, which libsecret zeros when it
// frees it; our copy is a SecretText.
#pragma once

#include <string>

#include "ai/keys/key_store.h"

namespace mor::ai {

class SecretServiceKeyStore final : public KeyStore {
 public:
  // Nothing is opened until the first operation.
  explicit SecretServiceKeyStore(std::string service_name) : service_name_(std::move(service_name)) {}

  const std::string& service_name() const { return service_name_; }

  std::expected<std::optional<SecretText>, std::string> get_credential(std::string_view account) override;
  std::expected<void, std::string> set_credential(std::string_view account, const SecretText& text) override;
  std::expected<bool, std::string> delete_credential(std::string_view account) override;

 private:
  std::string service_name_;
};

}  // namespace mor::ai
