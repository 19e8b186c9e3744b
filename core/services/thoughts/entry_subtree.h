// What goes along when a thought is moved: the thoughts beneath it and the
// answers to the questions among them, and the copies made of them in the
// target context.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/records/entry.h"
#include "core/vault/write_tx.h"

namespace mor {

struct SubtreeItem {
  Entry entry;
  std::optional<std::string> parent_in_tree;    // the walked thought it sits beneath
  std::optional<std::string> question_in_tree;  // the walked question it answers
};

using EntryFilter = std::function<bool(const Entry&)>;
// The id of each moved thought to the id of its copy.
using CopyMap = std::unordered_map<std::string, std::string>;

// Breadth first from the root (which the filter does not test): each visited
// thought's live children of its context, oldest first, then its live answers
// of the same context, oldest first. A thought the filter refuses or already
// visited is skipped with everything beneath it, so a cycle ends.
Result<std::vector<SubtreeItem>> load_entry_subtree(WriteTx& tx, const Entry& root, const EntryFilter& filter);

// Makes an independent copy of each item in `to_context_id` (open, no flags,
// nested and answering as the items are among themselves), then carries over
// each item's notebook links, live highlights and `related` and `cites` links.
// A carried link whose other end is no longer live is left off the copy.
Result<CopyMap> move_entry_tree(WriteTx& tx, const std::vector<SubtreeItem>& items, std::string_view to_context_id);

}  // namespace mor
