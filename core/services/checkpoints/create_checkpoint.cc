/*
 * Takes a snapshot of a context and stores it as a checkpoint row within the caller's write
 * transaction. create_checkpoint does its reading first: the context, the time of the previous
 * checkpoint, the entries and the refs. It then writes a revision, the checkpoint row and a change
 * record, in that order. A failing step returns its error at once and undoes nothing here, so
 * earlier writes are the caller's transaction to roll back.
 */
#include "core/services/checkpoints/create_checkpoint.h"

#include <cstdio>

#include "core/base/ids.h"
#include "core/base/outside_text.h"
#include "core/services/checkpoints/checkpoints_read.h"
#include "core/services/checkpoints/snapshot_text.h"
#include "core/services/refs/refs_read.h"
#include "core/services/thoughts/entries_read.h"
#include "core/vault/recorders.h"

namespace mor {

namespace {

// The creation time of the previous checkpoint, or none. An unreadable
// previous snapshot is passed over rather than blocking every later checkpoint.
Result<std::optional<int64_t>> previous_checkpoint_time(sql::Connection& conn, std::string_view context_id) {
  MOR_ASSIGN(auto previous, load_latest_checkpoint_row(conn, context_id));
  if (!previous) return std::optional<int64_t>{};
  auto snapshot = read_checkpoint_snapshot(previous->snapshot_text);
  if (!snapshot) {
    // A string_view need not end in a null character, so its length is passed along with the
    // pointer.
    std::fprintf(stderr, "[moraine] checkpoint %s of context %.*s cannot be read (%s); taken as no previous one\n",
                 previous->checkpoint.id.c_str(), static_cast<int>(context_id.size()), context_id.data(),
                 snapshot.error().text().c_str());
    return std::optional<int64_t>{};
  }
  return std::optional<int64_t>(previous->checkpoint.created_at);
}

// Relies on entries coming oldest first: the limit keeps the first matches it meets. The hash and
// the three open lists work from all the entries, whatever the limit.
CheckpointSnapshot picture(const Context& context, const std::vector<Entry>& entries, const std::vector<Ref>& refs,
                           std::optional<int64_t> previous_at) {
  CheckpointSnapshot s;
  s.v = 1;
  s.content_hash = snapshot_content_hash(context, entries, refs);
  s.context = snap_context_of(context);
  for (const Entry& e : entries) {
    // Strictly later: after a checkpoint at 1000, a thought from 500 edited at 1500 is in, and one
    // last touched at 1000 is out. Without a previous time every entry is in.
    bool since = !previous_at || e.created_at > *previous_at || e.updated_at > *previous_at;
    if (since && s.entries_since_previous.size() < kEntriesSincePreviousLimit)
      s.entries_since_previous.push_back(snap_entry_of(e));
    if (is_open_of_kind(e, EntryKind::Question)) s.open_questions.push_back(snap_entry_of(e));
    if (is_open_of_kind(e, EntryKind::Decision)) s.active_decisions.push_back(snap_entry_of(e));
    if (is_open_of_kind(e, EntryKind::Action)) s.open_actions.push_back(snap_entry_of(e));
  }
  for (const Ref& r : refs) s.refs.push_back(snap_ref_of(r));
  return s;
}

}  // namespace

Result<Checkpoint> create_checkpoint(WriteTx& tx, std::string_view context_id, CheckpointKind kind,
                                     std::string_view note) {
  MOR_TRY(check_stored_text(note, "a checkpoint note"));
  MOR_ASSIGN(Context context, load_context(tx.conn, context_id));
  // Must come before the insert below, or the new row would be found as its own previous
  // checkpoint.
  MOR_ASSIGN(std::optional<int64_t> previous_at, previous_checkpoint_time(tx.conn, context_id));
  MOR_ASSIGN(std::vector<Entry> entries, list_context_entries(tx.conn, context_id));
  MOR_ASSIGN(std::vector<Ref> refs, list_context_refs(tx.conn, context_id));

  // A named local, because RevisionInput takes its address and the map must live until the call
  // returns.
  const TextMap fields = context_revision_fields(context);
  MOR_TRY(record_revision(tx.conn, tx.now, tx.device_id, tx.actor,
                          RevisionInput{"context", context.id, context.rev, &fields, std::nullopt}));

  Checkpoint c;
  c.id = new_uuid_v7();
  c.context_id = context.id;
  c.kind = kind;
  c.note = std::string(note);
  c.snapshot = picture(context, entries, refs, previous_at);
  c.created_at = tx.now;
  c.origin = tx.actor;

  // ?6 fills both created_at and updated_at. The literal 1 for snapshot_version matches s.v in
  // picture, so the two have to change together.
  MOR_ASSIGN(auto stmt, tx.conn.cached("INSERT INTO checkpoints(id, context_id, kind, note, snapshot, snapshot_version, "
                                       "created_at, updated_at, origin_kind, origin_identity) "
                                       "VALUES (?1, ?2, ?3, ?4, ?5, 1, ?6, ?6, ?7, ?8)"));
  stmt.bind(1, c.id).bind(2, c.context_id).bind(3, checkpoint_kind_word(kind)).bind(4, c.note);
  stmt.bind(5, snapshot_to_json(c.snapshot)).bind(6, c.created_at);
  stmt.bind(7, actor_kind_word(c.origin.kind)).bind(8, c.origin.identity);
  MOR_TRY(stmt.run());
  MOR_TRY(record_change(tx, "checkpoint", c.id, "put", 1));
  return c;
}

}  // namespace mor
