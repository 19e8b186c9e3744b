// One change_log row remembered in memory by the write that appended it.
#pragma once

#include <cstdint>
#include <string>

namespace mor {

struct ChangeRecord {
  std::string entity_type;
  std::string entity_id;
  int64_t seq = 0;
  bool deleted = false;  // op "delete"
  bool created = false;  // op "put" at rev 1
};

}  // namespace mor
