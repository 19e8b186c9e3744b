// Restoring a version. The current fields are recorded first, with no
// coalescing window: an autosave inside its window leaves the row ahead of the
// latest revision, and without this step the restore would overwrite that text
// with no trace of it. Only the texts are taken from the version; a blank
// title or body keeps the current one, since neither may be empty.
#include "core/base/outside_text.h"
#include "core/base/text.h"
#include "core/services/revisions/revisions.h"
#include "core/services/contexts/save_context.h"
#include "core/services/thoughts/save_entry.h"
#include "core/vault/recorders.h"
#include "core/vault/write_tx.h"

namespace mor {

namespace {

Result<Revision> load_revision(sql::Connection& conn, std::string_view id) {
  static const std::string sql = "SELECT " + std::string(kRevisionColumns) + " FROM revisions WHERE id = ?1";
  MOR_ASSIGN(auto stmt, conn.cached(sql));
  stmt.bind(1, id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return fail(not_found_named("revision", id));
  return revision_from_row(stmt);
}

bool has_content(std::string_view text) { return !trim_white_space(text).empty(); }

// Copies `key` of the version into `field` when present; `need_content` also asks for a non-blank value.
void take(const TextMap& data, const char* key, std::string& field, bool need_content = false) {
  auto it = data.find(key);
  if (it == data.end() || (need_content && !has_content(it->second))) return;
  field = it->second;
}

Status keep_current(WriteTx& tx, std::string_view entity_type, std::string_view id, int64_t rev,
                    const TextMap& fields) {
  MOR_TRY(record_revision(tx.conn, tx.now, tx.device_id, tx.actor,
                          RevisionInput{entity_type, id, rev, &fields, std::nullopt}));
  return {};
}

Status restore_context_version(WriteTx& tx, const Revision& version) {
  MOR_ASSIGN(Context current, load_context(tx.conn, version.entity_id));
  MOR_TRY(keep_current(tx, "context", current.id, current.rev, context_revision_fields(current)));
  Context copy = current;
  take(version.data, "title", copy.title, true);
  take(version.data, "description", copy.description);
  take(version.data, "current_state", copy.current_state);
  take(version.data, "next_action", copy.next_action);
  take(version.data, "scratchpad", copy.scratchpad);
  take(version.data, "outcome", copy.outcome);
  MOR_TRY(save_context(tx, current, std::move(copy)));
  return {};
}

Status restore_entry_version(WriteTx& tx, const Revision& version) {
  MOR_ASSIGN(Entry current, get_entry(tx.conn, version.entity_id));
  MOR_TRY(keep_current(tx, "entry", current.id, current.rev, entry_revision_fields(current)));
  Entry copy = current;
  take(version.data, "body", copy.body, true);
  take(version.data, "rationale", copy.rationale);
  MOR_TRY(save_entry(tx, current, copy));
  return {};
}

}  // namespace

Status revision_restore(const Vault& vault, std::string_view revision_id) {
  return write_tx(vault, [&](WriteTx& tx) -> Status {
    MOR_ASSIGN(Revision version, load_revision(tx.conn, revision_id));
    if (version.entity_type == "context") return restore_context_version(tx, version);
    if (version.entity_type == "entry") return restore_entry_version(tx, version);
    return fail(CoreError::invalid("cannot restore revisions of " + version.entity_type));
  });
}

}  // namespace mor
