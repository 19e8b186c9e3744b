// How a conversion request is identified and recorded: the hash of its two
// prompts, the input hash under which an identical request's reply is
// reused, and the manifest of what it sent.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/base/json.h"
#include "core/records/destination.h"
#include "core/services/conversion/next_request.h"
#include "core/services/conversion/prompts.h"

namespace mor {

inline constexpr std::string_view kPromptVersion = "convert@3";

struct PromptHashes {
  std::string input_hash;     // lower-case hex SHA-256 of the identity text
  std::string prompt_sha256;  // of system, NUL, user
  bool operator==(const PromptHashes&) const = default;
};

// The same prompts, provider, endpoint and requested model with every source
// at the same rev give the same input hash, in any conversion; level,
// ordinal, connection and reach do not count.
PromptHashes prompt_hashes(const Destination& destination, std::string_view requested_model, std::string_view system,
                           std::string_view user, std::span<const ManifestItem> items);

// [{"id","rev","source"}, …] in the items' order.
Json manifest_items_value(std::span<const ManifestItem> items);

// The manifest stored with the request, compact, keys in ascending byte order.
std::string request_manifest_json(const Destination& destination, const PlannedRequest& request,
                                  const RequestPrompts& prompts, const PromptHashes& hashes);

}  // namespace mor
