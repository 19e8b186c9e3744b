/*
 * Builds the list that find_provider searches by id. The first two clients are bound to a base
 * address when made; the other two are constructed without one.
 */
#include "ai/gateway/provider_clients.h"

#include "ai/destinations/provider_info.h"
#include "ai/providers/anthropic_provider.h"
#include "ai/providers/compatible_provider.h"
#include "ai/providers/openai_provider.h"

namespace mor::ai {

namespace {

std::string base_address(std::string_view provider_id, const AddressOverride& address_override) {
  // An override replaces the address for either id. Otherwise the id has to be in the catalog,
  // since the entry found is dereferenced at once.
  if (address_override) return *address_override;
  return std::string(find_provider_info(provider_id)->address);
}

}  // namespace

std::vector<std::shared_ptr<const Provider>> make_provider_clients(const AddressOverride& address_override) {
  return {std::make_shared<AnthropicProvider>(base_address("anthropic", address_override)),
          std::make_shared<OpenAiProvider>(base_address("openai", address_override)),
          std::make_shared<CompatibleProvider>("lm_studio", "LM Studio", true),
          std::make_shared<CompatibleProvider>("openai_compatible", "The server", false)};
}

}  // namespace mor::ai
