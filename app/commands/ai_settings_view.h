// The reply of every AI settings command: the connections as the pages see
// them (where each sends, what stops it, whether a key is saved, never the
// key's text), the provider catalog and the two caps.
//
//   {connections: [{id, kind, name, address, confirmed_address, model,
//                   context_tokens, max_output, problem, endpoint, reach,
//                   key: {endpoint, unencrypted_network} | null, key_error}],
//    providers: [{kind, name, address, editable_address, needs_key, assumed_context}],
//    input_cap, output_cap}
#pragma once

#include "ai/destinations/resolve_destination.h"
#include "ai/keys/key_store.h"
#include "ai/settings/ai_settings.h"
#include "core/base/json.h"

namespace mor::app {

OrderedJson connection_view(const ai::Connection& connection, const ai::AddressOverride& address_override,
                            ai::KeyStore& key_store);

OrderedJson ai_settings_view(const ai::AiDeviceSettings& settings, const ai::AddressOverride& address_override,
                             ai::KeyStore& key_store);

}  // namespace mor::app
