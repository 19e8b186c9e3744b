/*
 * Works out the next request of a conversion by replaying its plan against the recorded requests.
 * No state is kept between calls: each call starts at the first map, walks up the merge levels and
 * stops at the first place without a completed reply. The plan must therefore come out the same
 * every time, because a recorded reply is matched only by stage, level and ordinal.
 */
#include "core/services/conversion/next_request.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/base/text.h"
#include "core/services/conversion/grouping.h"

namespace mor {
namespace {

constexpr uint64_t kRequestOverhead = 3200;
constexpr uint64_t kPartHeadingChars = 40;

// The id of the last completed request at this place in the plan.
std::optional<std::string> completed_at(std::span<const SynthesisChunk> chunks, ChunkStage stage, uint64_t level,
                                        uint64_t ordinal) {
  std::optional<std::string> found;
  for (const SynthesisChunk& chunk : chunks) {
    // Level and ordinal are signed in the record and unsigned in the plan; cmp_equal keeps a
    // negative value from matching a large unsigned one.
    if (chunk.stage == stage && chunk.status == ChunkStatus::Complete && std::cmp_equal(chunk.level, level) &&
        std::cmp_equal(chunk.ordinal, ordinal)) {
      found = chunk.id;
    }
  }
  return found;
}

std::string_view input_hash_of(std::span<const SynthesisChunk> chunks, std::string_view id) {
  auto it = std::ranges::find(chunks, id, &SynthesisChunk::id);
  return it == chunks.end() ? std::string_view{} : std::string_view(it->input_hash);
}

}  // namespace

uint64_t request_chars_of(uint64_t budget_chars) {
  return budget_chars > kRequestOverhead ? budget_chars - kRequestOverhead : 0;
}

std::expected<PlannedRequest, std::string> merge_condensed_parts(const Scope& scope,
                                                                 std::span<const SynthesisChunk> chunks,
                                                                 const std::map<std::string, std::string>& part_texts,
                                                                 uint64_t fixed_chars) {
  const uint64_t capacity = request_chars_of(scope.budget_chars);
  if (!scope.hierarchical) {
    PlannedRequest write{.stage = ChunkStage::Write};
    for (uint64_t k = 0; k < scope.units.size(); ++k) write.units.push_back(k);
    return write;
  }
  std::vector<uint64_t> targets;
  for (uint64_t k = 0; k < scope.units.size(); ++k) {
    if (scope.units[k].target) targets.push_back(k);
  }

  std::vector<std::string> parts;
  for (uint64_t k = 0; k < scope.maps.size(); ++k) {
    auto done = completed_at(chunks, ChunkStage::Map, 0, k);
    // The map's index is its ordinal, so reordering scope.maps would attach old replies to other
    // units.
    if (!done) return PlannedRequest{.units = scope.maps[k], .level = 0, .ordinal = k, .stage = ChunkStage::Map};
    parts.push_back(std::move(*done));
  }

  // At most half the capacity is reserved, so the subtraction cannot wrap and groups keep at least
  // half. With capacity 1000 and 100 fixed characters, the group limit is 900.
  const uint64_t reserve = std::min(fixed_chars, capacity / 2);
  const uint64_t group_limit = capacity - reserve;
  const bool use_flags = scope.v >= 2 && !chunks.empty();

  for (uint64_t level = 0;; ++level) {
    std::vector<uint64_t> sizes;
    sizes.reserve(parts.size());
    uint64_t total = 0;
    for (const std::string& id : parts) {
      auto text = part_texts.find(id);
      const uint64_t size = text == part_texts.end() ? 0 : count_scalars(text->second) + kPartHeadingChars;
      sizes.push_back(size);
      total += size;
    }
    // The full fixed_chars count here, not the capped reserve. With no parts the total is 0, and
    // the write follows if the fixed text alone fits.
    if (total + fixed_chars <= capacity) {
      return PlannedRequest{.units = targets, .chunks = parts, .level = level + 1, .ordinal = 0,
                            .stage = ChunkStage::Write};
    }
    std::vector<bool> flags;
    flags.reserve(parts.size());
    for (size_t p = 0; p < parts.size(); ++p) {
      // The break depends on the part's input hash, so the same records give the same groups on
      // each call. The first part never carries a flag.
      flags.push_back(p > 0 && use_flags && one_in_four(input_hash_of(chunks, parts[p])));
    }
    const auto groups = group_units(sizes, flags, group_limit);
    // As many groups as parts means this pass would shorten nothing, and the loop could go on
    // without end.
    if (groups.size() >= parts.size() || level == kMaxMergeLevels) return std::unexpected(std::string(kCannotCondense));

    std::vector<std::string> merged;
    for (uint64_t g = 0; g < groups.size(); ++g) {
      auto done = completed_at(chunks, ChunkStage::Reduce, level + 1, g);
      // Groups are requested one at a time; the next level starts only when every group here has a
      // completed reply.
      if (!done) {
        PlannedRequest merge{.level = level + 1, .ordinal = g, .stage = ChunkStage::Reduce};
        for (uint64_t p : groups[g]) merge.chunks.push_back(parts[p]);
        return merge;
      }
      merged.push_back(std::move(*done));
    }
    parts = std::move(merged);
  }
}

}  // namespace mor
