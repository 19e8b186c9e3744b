/*
 * Validates, inserts and reads back a new context, then records its change row and first revision,
 * all in the caller's write. The checks run before the insert, so a refusal leaves nothing behind.
 */
#include "core/services/contexts/insert_context.h"

#include "core/base/ids.h"
#include "core/base/text.h"
#include "core/services/folders/folder_rules.h"
#include "core/vault/recorders.h"

namespace mor {

Result<Context> insert_context(WriteTx& tx, std::string_view title, std::string_view description,
                               const std::optional<std::string>& parent_id,
                               const std::optional<std::string>& folder_id) {
  std::string_view trimmed = trim_white_space(title);
  if (trimmed.empty()) return fail(CoreError::invalid("a context needs a title"));
  if (parent_id) MOR_TRY(require_unarchived_context(tx.conn, *parent_id));
  if (folder_id) MOR_TRY(require_folder_for_context(tx.conn, *folder_id));

  const std::string id = new_uuid_v7();
  MOR_ASSIGN(auto stmt, tx.conn.cached("INSERT INTO contexts(id, parent_id, title, description, last_active_at, "
                                       "created_at, updated_at, folder_id, origin_kind, origin_identity) "
                                       "VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?5, ?6, ?7, ?8)"));
  // Slot 5 fills last_active_at, created_at and updated_at, so the three are equal at birth.
  stmt.bind(1, id).bind(2, parent_id).bind(3, trimmed).bind(4, description).bind(5, tx.now).bind(6, folder_id);
  stmt.bind(7, actor_kind_word(tx.actor.kind)).bind(8, tx.actor.identity);
  MOR_TRY(stmt.run());

  // The insert names neither rev nor the working texts; reading the row back picks up what the
  // table gave them.
  MOR_ASSIGN(Context context, load_context(tx.conn, id));
  MOR_TRY(record_change(tx, "context", id, "put", context.rev));
  TextMap fields = context_revision_fields(context);
  // No folding window is passed: the first revision stands on its own.
  MOR_TRY(record_revision(tx.conn, tx.now, tx.device_id, tx.actor,
                          RevisionInput{"context", id, context.rev, &fields, std::nullopt}));
  return context;
}

}  // namespace mor
