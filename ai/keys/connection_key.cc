/*
 * Ties a saved API key to the address it was entered for. Saving checks the typed text, finds the
 * connection's destination and writes one record with the endpoint, the key and the agreement to
 * unencrypted sending. Loading reads that record back and hands the key out only if its origin and
 * agreement still fit the destination. Both directions pass the key through check_key_text.
 */
#include "ai/keys/connection_key.h"

#include "ai/keys/stored_key.h"

namespace mor::ai {

namespace {

// The longest record the credential store takes, in UTF-16 code units.
constexpr size_t kLongestRecord = 1280;

// Counted without decoding into a copy: a four-byte sequence is two units,
// any other sequence one (continuation bytes add nothing).
size_t utf16_length(std::string_view utf8) {
  size_t units = 0;
  for (char c : utf8) {
    auto byte = static_cast<unsigned char>(c);
    // "é" (C3 A9) counts 1, from its lead byte alone; F0 9F 98 80 counts 2, because UTF-16 writes
    // it as a surrogate pair.
    if ((byte & 0xC0) == 0x80) continue;
    units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

// On success the optional always holds a key: an absent entry becomes the Missing error here, and
// load_connection_key decides whether that matters.
std::expected<std::optional<ApiKey>, KeyError> key_for(KeyStore& store, const Destination& destination) {
  auto record = read_stored_key(store, destination.connection_id);
  if (!record) return std::unexpected(std::move(record).error());
  if (!*record) return std::unexpected(KeyError::missing());
  Stored& stored = **record;
  if (stored.origin != destination.endpoint)
    return std::unexpected(KeyError::other_address(std::move(stored.origin), destination.endpoint));
  if (is_unencrypted_local_network(destination) && !stored.unencrypted_network)
    return std::unexpected(KeyError::needs_confirmation(destination.endpoint));
  auto key = check_key_text(std::move(stored.key));
  // The particular complaint is dropped, since its wording is about text just typed and this text
  // came from the store.
  if (!key) return std::unexpected(KeyError::damaged());
  return std::optional<ApiKey>(std::move(*key));
}

}  // namespace

std::expected<std::optional<ApiKey>, KeyError> load_connection_key(KeyStore& store, bool needs_key,
                                                                   const Destination& destination) {
  auto key = key_for(store, destination);
  // A key that exists but does not fit still stops the request, even for a provider that could do
  // without one, instead of being silently left out.
  if (!key && !needs_key &&
      (key.error().kind() == KeyError::Kind::Missing || key.error().kind() == KeyError::Kind::Store))
    return std::nullopt;
  return key;
}

std::expected<void, CommandError> save_connection_key(const GuardedAiSettings& settings,
                                                      const AddressOverride& address_override, KeyStore& store,
                                                      std::string_view connection_id, SecretText typed_key,
                                                      bool confirm_unencrypted_network) {
  auto key = check_key_text(std::move(typed_key));
  if (!key) return std::unexpected(key_error_to_command_error(key.error()));
  auto destination = find_connection_destination(settings, address_override, connection_id);
  if (!destination) return std::unexpected(std::move(destination).error());
  const bool unencrypted = is_unencrypted_local_network(*destination);
  if (unencrypted && !confirm_unencrypted_network)
    return std::unexpected(key_error_to_command_error(KeyError::needs_confirmation(destination->endpoint)));
  // Past the check above, `unencrypted` implies that the user confirmed. Storing it rather than
  // the confirm flag means that confirming an https address records no agreement.
  const SecretText record = stored_key_text(destination->endpoint, key->text(), unencrypted);
  // The whole record is measured, not the key, because escaping can lengthen it: 1000 backslashes
  // pass check_key_text but take 2000 units here.
  if (utf16_length(record.view()) > kLongestRecord)
    return std::unexpected(key_error_to_command_error(KeyError::invalid(kKeyTooLongForStore)));
  if (auto written = store.set_credential(key_account(connection_id), record); !written)
    return std::unexpected(key_error_to_command_error(KeyError::store(std::move(written).error())));
  return {};
}

std::expected<bool, KeyError> delete_connection_key(KeyStore& store, std::string_view connection_id) {
  auto deleted = store.delete_credential(key_account(connection_id));
  if (!deleted) return std::unexpected(KeyError::store(std::move(deleted).error()));
  return *deleted;
}

}  // namespace mor::ai
