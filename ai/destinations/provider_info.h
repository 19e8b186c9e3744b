// The providers this version can send to: a constant catalog, in this order.
//
//   id                 name                 address                     context  editable  key
//   anthropic          "Anthropic"          https://api.anthropic.com     4096    no        needed
//   openai             "OpenAI"             https://api.openai.com      128000    no        needed
//   lm_studio          "LM Studio"          http://localhost:1234/v1      4096    yes       optional
//   openai_compatible  "OpenAI-compatible"  (none)                        4096    yes       optional
//
// A provider with an editable address takes the connection's own; for the
// others the catalog address (or the test override) is used and the
// connection's is ignored.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "core/base/command_error.h"

namespace mor::ai {

struct ProviderInfo {
  std::string_view id;       // a connection's `kind`
  std::string_view name;     // shown to the user
  std::string_view address;  // the default base address; for editable ones only a new connection's start
  uint32_t assumed_context;  // tokens taken as the model's context when the connection gives none
  bool editable_address;
  bool needs_key;
};

std::span<const ProviderInfo> provider_catalog();

// The row whose id equals `kind` exactly; else provider_unsupported_error.
std::expected<ProviderInfo, CommandError> find_provider_info(std::string_view kind);

// ai_provider_unsupported "this version cannot send to the provider '{kind}'"
CommandError provider_unsupported_error(std::string_view kind);

}  // namespace mor::ai
