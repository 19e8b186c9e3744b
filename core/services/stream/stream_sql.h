// The conditions on a thought row `e` that decide what a stream shows, shared
// by the page reads, the filters and their counts. Each is written with and
// without the read indexes (core/vault/read_indexes.h); both give the same rows.
#pragma once

#include <string>
#include <string_view>

namespace mor {

struct StreamSql {
  // No parent, or a parent that is not a live thought of the same context: a
  // thought whose parent was deleted stands at the top again.
  std::string top_level;
  // It answers a live question of its own context: shown under the question, never as a root.
  std::string is_answer;
  // Linked to at least one live notebook by a live link.
  std::string in_notebook;
  // A live child, or a live link of an answer to it: its thread holds more than itself.
  std::string has_below;
};

const StreamSql& stream_sql(bool read_indexes);

// `has_below` for the thought whose id is the expression `id`, where the row
// at hand is not `e` (or `e` may be missing).
std::string has_below_sql(bool read_indexes, std::string_view id);

}  // namespace mor
