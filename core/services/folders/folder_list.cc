/*
 * Lists the folders that are neither deleted nor archived and turns them into a JSON array in the
 * same order.
 */
#include "core/services/folders/folder_list.h"

namespace mor {

Result<std::vector<Folder>> list_folders(const Vault& vault) {
  // Static, so the text is built once; rid settles names that NOCASE treats as equal.
  static const std::string sql = "SELECT " + std::string(kFolderColumns) +
                                 " FROM folders WHERE deleted_at IS NULL AND archived_at IS NULL"
                                 " ORDER BY name COLLATE NOCASE, rid";
  return with_reader(*vault.shared, [](sql::Connection& conn) -> Result<std::vector<Folder>> {
    MOR_ASSIGN(auto stmt, conn.cached(sql));
    return collect_folder_rows(stmt);
  });
}

OrderedJson serialize_folders(const std::vector<Folder>& folders) {
  OrderedJson list = OrderedJson::array();
  for (const Folder& f : folders) list.push_back(serialize_folder(f));
  return list;
}

}  // namespace mor
