// Every live folder (archived or not) in memory, read afresh for each use,
// with the walks over it. The walks are bounded, so a damaged parent chain
// stored in the database cannot make one run forever.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/sql/connection.h"

namespace mor {

struct FolderNode {
  std::optional<std::string> parent_id;
  std::string name;
  bool archived = false;
  int64_t rev = 0;
};

// By folder id; the iteration order is not defined, so every walk that needs one sorts.
using FolderTree = std::unordered_map<std::string, FolderNode>;

// Parent id -> the ids of the folders inside it, in the tree's order; top-level folders are in no list.
using FolderChildren = std::unordered_map<std::string, std::vector<std::string>>;

// On a connection the caller has locked, inside a transaction or not.
Result<FolderTree> load_folder_tree(sql::Connection& conn);

FolderChildren folder_children(const FolderTree& tree);

// The folder, then everything beneath it, breadth first; the subfolders of
// each folder by their lower-cased names. Each folder once, even in a loop.
std::vector<std::string> folder_subtree(const FolderTree& tree, const std::string& id);

// Levels of folders beneath it (archived ones count): 0 without subfolders;
// anything more than 64 levels down counts as 0.
int64_t folder_subtree_height(const FolderTree& tree, const std::string& id);

}  // namespace mor
