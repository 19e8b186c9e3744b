/*
 * Turns the AI settings held in memory into the JSON the pages read, with one pass over the
 * connections and one over the provider catalog. Each connection is resolved against the address
 * override and its saved key is looked up, so building the whole view costs one key read per
 * connection. A failure to resolve or to read a key becomes a field of that connection, so one
 * broken connection does not hide the others.
 */
#include "app/commands/ai_settings_view.h"

#include "ai/destinations/provider_info.h"
#include "ai/keys/stored_key.h"

namespace mor::app {

namespace {

// A default-built OrderedJson is null, so an absent value still appears under its name as null
// instead of dropping out of the object.
OrderedJson text_or_null(const std::optional<std::string>& text) { return text ? OrderedJson(*text) : OrderedJson(); }

template <class T>
OrderedJson number_or_null(const std::optional<T>& n) {
  return n ? OrderedJson(*n) : OrderedJson();
}

OrderedJson provider_view(const ai::ProviderInfo& info, const ai::AddressOverride& address_override) {
  OrderedJson p = OrderedJson::object();
  p["kind"] = info.id;
  p["name"] = info.name;
  // The override replaces only addresses the user cannot edit; a provider with an editable address
  // shows its catalog address even when an override is set.
  p["address"] = !info.editable_address && address_override ? *address_override : std::string(info.address);
  p["editable_address"] = info.editable_address;
  p["needs_key"] = info.needs_key;
  p["assumed_context"] = info.assumed_context;
  return p;
}

}  // namespace

OrderedJson connection_view(const ai::Connection& connection, const ai::AddressOverride& address_override,
                            ai::KeyStore& key_store) {
  OrderedJson v = OrderedJson::object();
  v["id"] = connection.id;
  v["kind"] = connection.kind;
  v["name"] = connection.name;
  v["address"] = connection.address;
  v["confirmed_address"] = connection.confirmed_address;
  v["model"] = connection.model;
  v["context_tokens"] = number_or_null(connection.context_tokens);
  v["max_output"] = number_or_null(connection.max_output);

  auto confirmed = ai::resolve_confirmed_destination(connection, address_override);
  v["problem"] = confirmed ? OrderedJson() : OrderedJson(confirmed.error().message);
  // Resolved a second time without needing confirmation, so an unconfirmed connection can show
  // where it would send while problem says what stops it. When this fails too, endpoint is an
  // empty string but reach is null.
  auto destination = ai::resolve_destination(connection, address_override);
  v["endpoint"] = destination ? destination->endpoint : std::string();
  v["reach"] = destination ? OrderedJson(reach_word(ai::destination_reach(*destination))) : OrderedJson();

  // Stays null unless a key is found. A failed read gives a null key with key_error set; no saved
  // key gives null for both.
  OrderedJson key;
  std::optional<std::string> key_error;
  auto stored = ai::read_stored_key(key_store, connection.id);
  if (!stored) {
    key_error = ai::key_error_text(stored.error());
  } else if (*stored) {
    (*stored)->key.clear();
    key = OrderedJson::object();
    // This is the origin saved with the key, which need not equal the endpoint resolved above.
    key["endpoint"] = (*stored)->origin;
    key["unencrypted_network"] = (*stored)->unencrypted_network;
  }
  v["key"] = std::move(key);
  v["key_error"] = text_or_null(key_error);
  return v;
}

OrderedJson ai_settings_view(const ai::AiDeviceSettings& settings, const ai::AddressOverride& address_override,
                             ai::KeyStore& key_store) {
  OrderedJson connections = OrderedJson::array();
  for (const ai::Connection& c : settings.connections) connections.push_back(connection_view(c, address_override, key_store));
  OrderedJson providers = OrderedJson::array();
  for (const ai::ProviderInfo& info : ai::provider_catalog()) providers.push_back(provider_view(info, address_override));
  OrderedJson out = OrderedJson::object();
  out["connections"] = std::move(connections);
  out["providers"] = std::move(providers);
  out["input_cap"] = settings.input_cap;
  out["output_cap"] = settings.output_cap;
  return out;
}

}  // namespace mor::app
