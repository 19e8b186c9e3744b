/*
 * Keeps the providers in a constant table, which callers can list whole or search by exact id; an
 * unknown id becomes a command error.
 */
#include "ai/destinations/provider_info.h"

#include <fmt/format.h>

namespace mor::ai {

namespace {

// Rows are positional, so a new field in ProviderInfo has to be placed in each. The empty address
// means that the connection must supply one.
constexpr ProviderInfo kCatalog[] = {
    {"anthropic", "Anthropic", "https://api.anthropic.com", 4096, false, true},
    {"openai", "OpenAI", "https://api.openai.com", 128000, false, true},
    {"lm_studio", "LM Studio", "http://localhost:1234/v1", 4096, true, false},
    {"openai_compatible", "OpenAI-compatible", "", 4096, true, false},
};

}  // namespace

std::span<const ProviderInfo> provider_catalog() { return kCatalog; }

std::expected<ProviderInfo, CommandError> find_provider_info(std::string_view kind) {
  for (const ProviderInfo& info : kCatalog)
    if (info.id == kind) return info;
  return std::unexpected(provider_unsupported_error(kind));
}

CommandError provider_unsupported_error(std::string_view kind) {
  return {"ai_provider_unsupported", fmt::format("this version cannot send to the provider '{}'", kind)};
}

}  // namespace mor::ai
