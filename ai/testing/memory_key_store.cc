/*
 * Keeps the entries in a map behind one mutex. The three credential operations look at the failure
 * text first and change nothing while it is set; entry, put and writes pass it by, so a test can
 * prepare or inspect the store even then.
 */
#include "ai/testing/memory_key_store.h"

namespace mor::ai::testing {

std::expected<std::optional<SecretText>, std::string> MemoryKeyStore::get_credential(std::string_view account) {
  std::lock_guard lock(mutex_);
  if (failure_) return std::unexpected(*failure_);
  auto it = entries_.find(account);
  // An absent entry is a success holding nothing, distinct from a failure.
  if (it == entries_.end()) return std::nullopt;
  return SecretText(it->second);
}

std::expected<void, std::string> MemoryKeyStore::set_credential(std::string_view account, const SecretText& text) {
  std::lock_guard lock(mutex_);
  if (failure_) return std::unexpected(*failure_);
  entries_.insert_or_assign(std::string(account), std::string(text.view()));
  // Counts successful calls of set_credential, overwriting included; put and deletions leave it
  // alone.
  ++writes_;
  return {};
}

std::expected<bool, std::string> MemoryKeyStore::delete_credential(std::string_view account) {
  std::lock_guard lock(mutex_);
  if (failure_) return std::unexpected(*failure_);
  auto it = entries_.find(account);
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

void MemoryKeyStore::fail_with(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(text);
}

std::optional<std::string> MemoryKeyStore::entry(std::string_view account) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(account);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

void MemoryKeyStore::put(std::string_view account, std::string_view text) {
  std::lock_guard lock(mutex_);
  entries_.insert_or_assign(std::string(account), std::string(text));
}

size_t MemoryKeyStore::writes() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

}  // namespace mor::ai::testing
