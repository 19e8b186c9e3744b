// The four provider clients, made once at start-up and never changed: the
// Anthropic and OpenAI clients on the catalog's addresses (or both on the
// loopback override of a test start), the LM Studio client and the client
// of other OpenAI-compatible servers.
#pragma once

#include <memory>
#include <vector>

#include "ai/destinations/resolve_destination.h"
#include "ai/providers/provider.h"

namespace mor::ai {

std::vector<std::shared_ptr<const Provider>> make_provider_clients(const AddressOverride& address_override);

}  // namespace mor::ai
