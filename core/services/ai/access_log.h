// What each registered AI app asked for, as the settings page reads it: the
// access log's rows, newest first, with the client's name beside each.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/vault/vault.h"

namespace mor {

struct AccessLogEntry {
  std::string id;
  std::string client_id;
  std::string client_name;  // empty when no client row has the id
  std::string tool;
  std::vector<std::string> subjects;  // empty when the stored text is no JSON array of strings
  std::string outcome;
  int64_t at = 0;
};

// At most `limit` rows (the caller bounds it), of one client or of all, by
// time and then insertion, newest first; in one read.
Result<std::vector<AccessLogEntry>> read_access_log(const Vault& vault, const std::optional<std::string>& client_id,
                                                    int64_t limit);

// The stored subjects: a JSON array of strings and nothing after it but
// white space, else none.
std::vector<std::string> parse_access_subjects(std::string_view text);

}  // namespace mor
