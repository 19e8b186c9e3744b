// A conversion's material: the citable sources (items) and the blocks of
// tagged lines (units) gathered from contexts, with what was left out.
// collect_context_material adds one context's thoughts, arranged as a tree
// of questions, answers and nested thoughts (one unit per top-level thought,
// a day heading when the day changes), and its sendable references.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/records/entry.h"
#include "core/services/conversion/scope.h"
#include "core/sql/connection.h"

namespace mor {

struct Material {
  std::vector<ScopeItem> items;
  std::vector<Unit> units;
  int64_t thoughts = 0;    // thought items placed as thoughts
  int64_t answers = 0;     // placed as answers beneath a question
  int64_t notes = 0;       // note items (the selection counts them)
  int64_t references = 0;  // reference items
  std::vector<LeftOut> left_out;
  std::optional<std::string> last_day;  // YYYY-MM-DD of the last thought unit, across contexts
};

// One top-level thought of a context, for choosing branches.
struct BranchSummary {
  std::string id;
  std::string context_id;
  std::string label;     // its body's preview line, 120 characters
  int64_t beneath = 0;   // thoughts below it
  int64_t created_at = 0;
  EntryKind kind = EntryKind::Thought;
};

using BranchChoice = std::unordered_set<std::string>;

// Adds an entry only when `count` is above 0.
void add_left_out(std::vector<LeftOut>& left_out, std::string_view what, std::string_view reason, int64_t count);

// Adds the context's units, items and left-out entries to `material` and gives
// the summaries of all its top-level thoughts, in order. With `branches`, only
// the chosen top-level thoughts are gathered (and no references), unless none
// of them is a top-level thought of this context.
Result<std::vector<BranchSummary>> collect_context_material(sql::Connection& conn, Material& material,
                                                            std::string_view context_id,
                                                            const BranchChoice* branches = nullptr);

// Thoughts below `root` in `children` (index lists), each counted once; the root is not.
int64_t branch_size(const std::vector<std::vector<size_t>>& children, size_t root);

}  // namespace mor
