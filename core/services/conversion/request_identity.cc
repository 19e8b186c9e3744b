/*
 * Reduces a request to two SHA-256 digests and a compact JSON record. The prompt digest is made
 * first and then becomes part of the text behind the input hash, so both come from one call to
 * prompt_hashes. request_manifest_json takes that result as given and stores the prompt digest,
 * but not the input hash.
 */
#include "core/services/conversion/request_identity.h"

#include <fmt/format.h>

#include "core/base/hash.h"
#include "core/base/text.h"

namespace mor {

PromptHashes prompt_hashes(const Destination& destination, std::string_view requested_model, std::string_view system,
                           std::string_view user, std::span<const ManifestItem> items) {
  std::string prompts;
  prompts.reserve(system.size() + 1 + user.size());
  // The NUL keeps the border between the prompts: "a" with "b" is hashed as a, NUL, b, and so
  // differs from "ab" with an empty user prompt.
  prompts.append(system).push_back('\0');
  prompts.append(user);
  PromptHashes hashes;
  hashes.prompt_sha256 = sha256_hex(prompts);
  std::string identity = fmt::format("{}|{}|{}|{}|{}", kPromptVersion, destination.provider, destination.endpoint,
                                     requested_model, hashes.prompt_sha256);
  // Order counts: the same items in another order give another hash.
  for (const ManifestItem& item : items) identity += fmt::format("|{}:{}:{}", item.source, item.id, item.rev);
  hashes.input_hash = sha256_hex(identity);
  return hashes;
}

Json manifest_items_value(std::span<const ManifestItem> items) {
  Json list = Json::array();
  for (const ManifestItem& item : items) list.push_back(Json{{"source", item.source}, {"id", item.id}, {"rev", item.rev}});
  return list;
}

std::string request_manifest_json(const Destination& destination, const PlannedRequest& request,
                                  const RequestPrompts& prompts, const PromptHashes& hashes) {
  // A plain Json object keeps its keys in ascending byte order.
  const uint64_t chars = count_scalars(prompts.system) + count_scalars(prompts.user);
  // Adding 3 before dividing rounds the estimate up: 5 characters give 2 tokens, 4 give 1, none
  // give 0.
  Json manifest = {
      {"chunks", request.chunks},
      {"connection_id", destination.connection_id},
      {"endpoint", destination.endpoint},
      {"estimated_tokens", (chars + 3) / 4},
      {"items", manifest_items_value(prompts.items)},
      {"level", request.level},
      {"ordinal", request.ordinal},
      {"prompt_sha256", hashes.prompt_sha256},
      {"prompt_version", kPromptVersion},
      {"provider", destination.provider},
      {"reach", reach_word(destination_reach(destination))},
      {"stage", chunk_stage_word(request.stage)},
      {"v", 1},
  };
  return dump_compact(manifest);
}

}  // namespace mor
