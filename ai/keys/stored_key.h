// The text of an AI key's credential entry, "ai." followed by the trimmed
// connection id: one compact JSON object, written with its members in this
// order:
//
//   v                    1
//   origin               the endpoint of the connection's destination when the key was saved
//   key                  the key, as check_key_text gave it
//   unencrypted_network  true when the origin is plain http on the local network and the
//                        user agreed to send the key there
//
// On reading, the members may come in any order and others are ignored, but
// each of the four must be there once, with its type, and `v` must be the
// integer 1.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "ai/keys/key_error.h"
#include "ai/keys/key_store.h"
#include "ai/keys/secret_text.h"

namespace mor::ai {

struct Stored {
  std::string origin;
  SecretText key;
  bool unencrypted_network = false;
};

std::string key_account(std::string_view connection_id);

// The entry's text, built straight into a SecretText.
SecretText stored_key_text(std::string_view origin, std::string_view key, bool unencrypted_network);

// The record, nothing when there is no entry, Store with the store's text, or
// Damaged for a text that is not such a record. The entry's text is zeroed in
// every case.
std::expected<std::optional<Stored>, KeyError> read_stored_key(KeyStore& store, std::string_view connection_id);

}  // namespace mor::ai
