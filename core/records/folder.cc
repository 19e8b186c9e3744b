/*
 * Reads folders from rows, writes them as JSON and checks the names given to them. Single and list
 * reads share folder_from_row, which depends on the column order of kFolderColumns. The name check
 * touches no database and hands back the trimmed text, which is what a caller should store.
 */
#include "core/records/folder.h"

#include <fmt/format.h>

#include "core/base/outside_text.h"
#include "core/base/text.h"
#include "core/records/actor_json.h"
#include "core/records/json_or_null.h"
#include "core/records/row_readers.h"

namespace mor {

namespace {
// Counted in code points, not bytes: 100 two-byte letters take 200 bytes and still fit.
constexpr size_t kMaxFolderNameChars = 100;
}  // namespace

Result<Folder> folder_from_row(const sql::Statement& row) {
  Folder f;
  MOR_ASSIGN(f.id, row.text(0));
  MOR_ASSIGN(f.parent_id, row.optional_text(1));
  MOR_ASSIGN(f.name, row.text(2));
  MOR_ASSIGN(f.created_at, row.integer(3));
  MOR_ASSIGN(f.updated_at, row.integer(4));
  MOR_ASSIGN(f.archived_at, row.optional_integer(5));
  MOR_ASSIGN(f.origin, actor_from_row(row, 6));
  return f;
}

// Begins with a step, so the statement must be bound but not yet on a row.
Result<std::vector<Folder>> collect_folder_rows(sql::Statement& stmt) {
  std::vector<Folder> out;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return out;
    MOR_ASSIGN(Folder f, folder_from_row(stmt));
    out.push_back(std::move(f));
  }
}

Result<Folder> load_folder(sql::Connection& conn, std::string_view id) {
  static const std::string sql =
      "SELECT " + std::string(kFolderColumns) + " FROM folders WHERE id = ?1 AND deleted_at IS NULL";
  MOR_ASSIGN(auto stmt, conn.cached(sql));
  stmt.bind(1, id);
  MOR_ASSIGN(bool row, stmt.step());
  // A deleted folder gives the same answer as an unknown id.
  if (!row) return fail(not_found_named("folder", id));
  return folder_from_row(stmt);
}

OrderedJson serialize_folder(const Folder& f) {
  OrderedJson j = OrderedJson::object();
  j["id"] = f.id;
  j["parent_id"] = json_or_null(f.parent_id);
  j["name"] = f.name;
  j["created_at"] = f.created_at;
  j["updated_at"] = f.updated_at;
  j["archived_at"] = json_or_null(f.archived_at);
  j["origin"] = actor_json(f.origin);
  return j;
}

Result<std::string> check_folder_name(std::string_view name) {
  // Trimming comes first so that white space at the ends neither counts towards the limit nor lets
  // a blank name through. The view points into `name`, hence the copy on return.
  std::string_view trimmed = trim_white_space(name);
  if (trimmed.empty()) return fail(CoreError::invalid("a folder needs a name"));
  auto chars = utf8_decode(trimmed);
  if (chars.size() > kMaxFolderNameChars)
    return fail(CoreError::invalid(fmt::format("a folder name can be at most {} characters", kMaxFolderNameChars)));
  for (char32_t c : chars)
    if (is_control(c)) return fail(CoreError::invalid("a folder name cannot contain line breaks or control characters"));
  return std::string(trimmed);
}

}  // namespace mor
