// Row ids: UUID version 7 (time-ordered) as lower-case hyphenated text.
#pragma once

#include <cstdint>
#include <string>

namespace mor {

std::string new_uuid_v7();
// The same layout with a given time, for tests and for stamping through a clock override.
std::string uuid_v7_at(int64_t unix_ms);

}  // namespace mor
