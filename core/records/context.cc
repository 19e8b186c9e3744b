/*
 * Loads contexts from the database and reduces them to the fields their history keeps. Rows are
 * read by column position, so the indexes here and the order of kContextColumns must change
 * together. The full reader builds on the short one, and the loaders build on the full reader.
 */
#include "core/records/context.h"

#include "core/base/outside_text.h"

namespace mor {

Result<Context> context_from_row(const sql::Statement& row) {
  Context c;
  MOR_ASSIGN(c.id, row.text(0));
  MOR_ASSIGN(c.parent_id, row.optional_text(1));
  MOR_ASSIGN(c.title, row.text(2));
  MOR_ASSIGN(c.description, row.text(3));
  MOR_ASSIGN(c.finished, finished_from_row(row, 4));
  MOR_ASSIGN(c.current_state, row.text(5));
  MOR_ASSIGN(c.next_action, row.text(6));
  MOR_ASSIGN(c.scratchpad, row.text(7));
  MOR_ASSIGN(c.outcome, row.text(8));
  MOR_ASSIGN(c.last_active_at, row.integer(9));
  MOR_ASSIGN(c.created_at, row.integer(10));
  MOR_ASSIGN(c.updated_at, row.integer(11));
  MOR_ASSIGN(c.rev, row.integer(12));
  return c;
}

Result<Context> context_from_full_row(const sql::Statement& row) {
  MOR_ASSIGN(Context c, context_from_row(row));
  MOR_ASSIGN(c.folder_id, row.optional_text(13));
  MOR_ASSIGN(c.archived_at, row.optional_integer(14));
  // Starts at column 15, origin_kind, with origin_identity after it.
  MOR_ASSIGN(c.origin, actor_from_row(row, 15));
  return c;
}

Result<Context> load_context(sql::Connection& conn, std::string_view id) {
  static const std::string sql =
      "SELECT " + std::string(kContextColumns) + " FROM contexts WHERE id = ?1 AND deleted_at IS NULL";
  MOR_ASSIGN(auto stmt, conn.cached(sql));
  stmt.bind(1, id);
  MOR_ASSIGN(bool row, stmt.step());
  // No row means the id is unknown or the context is deleted; the query does not tell them apart.
  if (!row) return fail(not_found_named("context", id));
  return context_from_full_row(stmt);
}

Result<Context> require_unarchived_context(sql::Connection& conn, std::string_view id) {
  MOR_ASSIGN(Context c, load_context(conn, id));
  // Tests presence, not value, so even an archive time of 0 counts as archived.
  if (c.archived_at) return fail(CoreError::invalid("this context is in the Archive. Restore it first"));
  return c;
}

TextMap context_revision_fields(const Context& c) {
  // A missing parent is kept as "", while an unset `finished` has no key at all. Folder, archive
  // time, rev and the timestamps are left out, so a change to those alone gives equal fields.
  TextMap m{
      {"current_state", c.current_state},
      {"description", c.description},
      {"next_action", c.next_action},
      {"outcome", c.outcome},
      {"parent_id", c.parent_id.value_or("")},
      {"scratchpad", c.scratchpad},
      {"title", c.title},
  };
  if (c.finished) m.emplace("finished", std::string(finished_word(*c.finished)));
  return m;
}

}  // namespace mor
