// Every live folder (archived or not) in memory, read afresh for each use.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>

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

// On a connection the caller has locked, inside a transaction or not.
Result<FolderTree> load_folder_tree(sql::Connection& conn);

}  // namespace mor
