// The folder record: a group of contexts in a tree at most three levels deep.
// Folders are structure, not content: no revisions, no search index.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/base/actor.h"
#include "core/base/json.h"
#include "core/sql/connection.h"

namespace mor {

struct Folder {
  std::string id;
  std::optional<std::string> parent_id;
  std::string name;
  int64_t created_at = 0;
  int64_t updated_at = 0;
  std::optional<int64_t> archived_at;
  Actor origin;
};

// Every read of whole folders selects these columns in this order.
inline constexpr std::string_view kFolderColumns =
    "id, parent_id, name, created_at, updated_at, archived_at, origin_kind, origin_identity";

Result<Folder> folder_from_row(const sql::Statement& row);
// Steps a bound statement over kFolderColumns to its end; the first bad row fails the whole list.
Result<std::vector<Folder>> collect_folder_rows(sql::Statement& stmt);
// The live folder, archived or not, or NotFound "folder <id>".
Result<Folder> load_folder(sql::Connection& conn, std::string_view id);

// Keys id, parent_id, name, created_at, updated_at, archived_at, origin; absent values as null.
OrderedJson serialize_folder(const Folder& folder);

// The trimmed name, or Invalid: empty, over 100 characters, or with a control character.
Result<std::string> check_folder_name(std::string_view name);

}  // namespace mor
