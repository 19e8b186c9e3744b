// What material one request of a conversion was sent, stored compact in
// synthesis_chunks.members: {"units":[positions in the scope's units],
// "chunks":[ids of the requests whose replies it merges or writes from]}.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mor {

struct Members {
  std::vector<uint64_t> units;
  std::vector<std::string> chunks;
  bool operator==(const Members&) const = default;
};

// None when the text is not that form (not JSON, a key missing, a value of another type).
std::optional<Members> read_members(std::string_view text);
// The stored form: compact, units before chunks.
std::string members_to_json(const Members& members);

}  // namespace mor
