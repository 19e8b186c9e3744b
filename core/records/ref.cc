/*
 * Reads reference records from the refs table and translates their kind to and from its stored
 * word. get_ref selects kRefColumns and gives the row to ref_from_row, which relies on the order
 * of those seventeen columns. The kind words stand in the order of the RefKind values, and both
 * directions use the same table.
 */
#include "core/records/ref.h"

#include "core/base/outside_text.h"
#include "core/base/words.h"
#include "core/records/row_readers.h"

namespace mor {

namespace {
constexpr std::string_view kKindWords[] = {"url", "file", "attachment", "text"};
}

std::string_view ref_kind_word(RefKind kind) { return enum_word(kKindWords, kind); }
std::optional<RefKind> ref_kind_from_word(std::string_view w) { return enum_from_word<RefKind>(kKindWords, w); }

Result<Ref> ref_from_row(const sql::Statement& row) {
  Ref r;
  MOR_ASSIGN(r.id, row.text(0));
  MOR_ASSIGN(r.context_id, row.text(1));
  MOR_ASSIGN(std::string kind, row.text(2));
  auto k = ref_kind_from_word(kind);
  // An unknown word fails the row and names column 2, so the reference does not pass as an
  // Attachment, the default kind of a Ref.
  if (!k) return fail(sql::conversion_error(2, "unknown RefKind: " + kind));
  r.kind = *k;
  MOR_ASSIGN(r.title, row.text(3));
  MOR_ASSIGN(r.locator, row.text(4));
  MOR_ASSIGN(r.note, row.text(5));
  MOR_ASSIGN(r.mime, row.optional_text(6));
  MOR_ASSIGN(r.size, row.optional_integer(7));
  MOR_ASSIGN(r.created_at, row.integer(8));
  MOR_ASSIGN(r.updated_at, row.integer(9));
  MOR_ASSIGN(r.rev, row.integer(10));
  MOR_ASSIGN(r.width, row.optional_integer(11));
  MOR_ASSIGN(r.height, row.optional_integer(12));
  MOR_ASSIGN(r.thumb_w, row.optional_integer(13));
  MOR_ASSIGN(r.thumb_h, row.optional_integer(14));
  // Takes columns 15 and 16, the kind and the identity, which close kRefColumns.
  MOR_ASSIGN(r.origin, actor_from_row(row, 15));
  return r;
}

Result<Ref> get_ref(sql::Connection& conn, std::string_view id) {
  // A deleted reference is filtered out here, so the caller gets the same NotFound as for an id
  // that has no row. The text is built on the first call and then reused.
  static const std::string sql = "SELECT " + std::string(kRefColumns) + " FROM refs WHERE id = ?1 AND deleted_at IS NULL";
  MOR_ASSIGN(auto stmt, conn.cached(sql));
  stmt.bind(1, id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return fail(not_found_named("reference", id));
  return ref_from_row(stmt);
}

}  // namespace mor
