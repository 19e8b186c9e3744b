// A connection's saved key: loaded before a request that may carry one,
// saved from what the user typed, deleted with the key or the connection.
#pragma once

#include <expected>
#include <optional>
#include <string_view>

#include "ai/destinations/destination.h"
#include "ai/destinations/resolve_destination.h"
#include "ai/keys/api_key.h"
#include "ai/keys/key_error.h"
#include "ai/keys/key_store.h"

namespace mor::ai {

// The key to send to `destination`, or no key, or why not:
//   1. read_stored_key: its error stands; no entry is Missing;
//   2. an origin other than the destination's endpoint: OtherAddress;
//   3. plain http to the local network without the record's agreement: NeedsConfirmation;
//   4. a saved key that no longer passes check_key_text: Damaged.
// Missing and Store give no key, and the request goes without one, when the
// provider does not need a key; every other error stands for every provider.
std::expected<std::optional<ApiKey>, KeyError> load_connection_key(KeyStore& store, bool needs_key,
                                                                   const Destination& destination);

// Checks the typed key (ai_key_invalid before anything else), finds the
// connection's destination (its error as it is), asks for the agreement to
// send it over plain http to the local network (ai_key_needs_confirmation),
// refuses a record over 1280 UTF-16 code units (ai_key_invalid), and writes
// the entry (ai_key_store). Every copy of the key is zeroed on every path.
std::expected<void, CommandError> save_connection_key(const GuardedAiSettings& settings,
                                                      const AddressOverride& address_override, KeyStore& store,
                                                      std::string_view connection_id, SecretText typed_key,
                                                      bool confirm_unencrypted_network);

// Whether an entry was there; a missing one is no error.
std::expected<bool, KeyError> delete_connection_key(KeyStore& store, std::string_view connection_id);

}  // namespace mor::ai
