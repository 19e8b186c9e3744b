// How thoughts are handed to AI applications: the thought object of
// read_context and the hit objects of search. Keys come out in ascending byte
// order; optional keys are left out rather than written as null or false.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json.h"
#include "core/records/entry.h"

namespace mor {

// `id`, `kind`, `state`, `depth`, `text` and `created_at` always; `rationale`
// when not blank, `beneath` when the thought has a parent (listed or not),
// `answers` when given, `in_progress` and `addressed` when set.
Json thought_object(const Entry& thought, int depth, std::optional<std::string_view> answers);

// One row of search's full-text queries over thoughts; kind and state as stored.
struct ThoughtHit {
  std::string context_id;
  int64_t created_at = 0;
  std::string id;
  std::string kind;
  std::string snippet;
  std::string state;
};
Json thought_hit_json(const ThoughtHit& hit);

// One row of search's full-text queries over contexts.
struct ContextHit {
  std::string id;
  std::string snippet;
  std::string title;
};
Json context_hit_json(const ContextHit& hit);

}  // namespace mor
