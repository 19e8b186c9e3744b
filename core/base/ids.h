// Row ids: UUID version 7 (time-ordered) as lower-case hyphenated text, and
// name-based UUID version 5 for ids that must come out the same every time.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace mor {

std::string new_uuid_v7();
// The same layout with a given time, for tests and for stamping through a clock override.
std::string uuid_v7_at(int64_t unix_ms);

using UuidBytes = std::array<unsigned char, 16>;
// RFC 4122 version 5: SHA-1 over the namespace bytes then the name's bytes,
// the first 16 bytes of the digest with the version 5 and variant 10 bits set.
std::string uuid_v5(const UuidBytes& name_space, std::string_view name);

}  // namespace mor
