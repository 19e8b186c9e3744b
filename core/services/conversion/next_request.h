// Which request a conversion sends next, read only from its recorded
// requests: the first map without a completed reply, then the merges level by
// level until the condensed parts fit, then the write.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/services/conversion/chunks.h"
#include "core/services/conversion/members.h"
#include "core/services/conversion/scope.h"

namespace mor {

struct PlannedRequest {
  std::vector<uint64_t> units;      // positions in the scope's units
  std::vector<std::string> chunks;  // ids of the requests whose replies it merges or writes from
  uint64_t level = 0;
  uint64_t ordinal = 0;
  ChunkStage stage = ChunkStage::Map;
  bool operator==(const PlannedRequest&) const = default;
};

// What the request stands for, as its row's members record it.
inline Members request_members(const PlannedRequest& request) {
  return Members{.units = request.units, .chunks = request.chunks};
}

inline constexpr uint64_t kMaxMergeLevels = 8;
inline constexpr std::string_view kCannotCondense =
    "the condensed parts are still too long to merge for this model; choose a model with a larger context";

// 4 × budget − 3200 characters, 0 when the budget is smaller.
uint64_t request_chars_of(uint64_t budget_chars);

// `chunks` as load_synthesis_chunks orders them; `part_texts` holds every
// completed request's reply in the conversion's own tags, by request id;
// `fixed_chars` is what the write request sends besides the parts. The
// message kCannotCondense when the parts cannot be made to fit.
std::expected<PlannedRequest, std::string> merge_condensed_parts(const Scope& scope,
                                                                 std::span<const SynthesisChunk> chunks,
                                                                 const std::map<std::string, std::string>& part_texts,
                                                                 uint64_t fixed_chars);

}  // namespace mor
