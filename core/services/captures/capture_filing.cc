// Filing a capture: it leaves the Inbox for good as a thought of a context, or
// as the seed of a new context. The capture itself stays, in the state filed,
// and what was made from it links back to it with derived_from.
#include "core/base/outside_text.h"
#include "core/base/text.h"
#include "core/services/captures/capture_operations.h"
#include "core/services/captures/inbox_task.h"
#include "core/services/contexts/insert_context.h"
#include "core/services/thoughts/insert_entry.h"
#include "core/services/thoughts/put_link.h"
#include "core/services/thoughts/save_entry.h"

namespace mor {

namespace {

// The ellipsis of a shortened line comes on top of this: a first line of 100 letters gives 80
// letters and "…".
constexpr size_t kTitleChars = 80;

// Works in the caller's transaction, so the thought and its link belong to the same unit of work
// as the filing. The entry goes in first because the link needs its id. The body is passed on
// untrimmed.
Result<Entry> add_filed_thought(WriteTx& tx, const Capture& capture, std::string_view context_id, EntryKind kind) {
  MOR_ASSIGN(Entry entry, insert_entry(tx, context_id, std::nullopt, kind, capture.body, ""));
  MOR_TRY(put_link(tx, EntityType::Entry, entry.id, EntityType::Capture, capture.id, Relation::DerivedFrom, ""));
  return entry;
}

// Takes the given title if anything is left after trimming, then the capture's preview line, then
// a fixed text. A title of three spaces therefore counts as not given.
std::string context_title(const Capture& capture, const std::optional<std::string>& title) {
  if (title && !trim_white_space(*title).empty()) return std::string(trim_white_space(*title));
  std::string preview = preview_line(capture.body, kTitleChars);
  return preview.empty() ? std::string("Untitled context") : preview;
}

}  // namespace

// The shared gate of both ways of filing. Both call it inside their write transaction, so the
// state and revision it returns still hold when the capture is marked.
Result<Capture> require_fileable_capture(sql::Connection& conn, std::string_view id) {
  MOR_ASSIGN(Capture capture, get_capture(conn, id));
  if (capture.triage_state == TriageState::Filed) return fail(CoreError::invalid("this capture is already filed"));
  // Only subtasks in the capture's own state block it: an Inbox task whose one child is dismissed
  // can be filed. A subtask that is done but still in the Inbox blocks, since done_at is not
  // looked at.
  MOR_ASSIGN(auto stmt, conn.cached("SELECT COUNT(*) FROM captures WHERE parent_id = ?1 AND deleted_at IS NULL "
                                    "AND triage_state = ?2"));
  stmt.bind(1, id).bind(2, triage_state_word(capture.triage_state));
  MOR_ASSIGN(bool row, stmt.step());
  MOR_ASSIGN(int64_t subtasks, row ? stmt.integer(0) : Result<int64_t>(0));
  if (subtasks > 0)
    return fail(CoreError::invalid(
        "this task has subtasks, so it cannot be filed. Move them elsewhere or archive them first"));
  return capture;
}

Result<Entry> file_capture(const Vault& vault, std::string_view capture_id, std::string_view context_id,
                           std::optional<EntryKind> kind) {
  return write_tx(vault, [&](WriteTx& tx) -> Result<Entry> {
    MOR_ASSIGN(Capture capture, require_fileable_capture(tx.conn, capture_id));
    // Blank text is refused here, while start_context_from_capture accepts it, because there the
    // context itself can stand for the capture.
    if (trim_white_space(capture.body).empty()) return fail(CoreError::invalid("this voice capture has no text yet"));
    MOR_ASSIGN(Entry entry, add_filed_thought(tx, capture, context_id, kind.value_or(EntryKind::Thought)));
    MOR_TRY(mark_capture_filed(tx, capture.id, capture.rev));
    return entry;
  });
}

Result<Context> start_context_from_capture(const Vault& vault, std::string_view capture_id,
                                           const std::optional<std::string>& title,
                                           const std::optional<std::string>& parent_id) {
  // Checked before the transaction, so a refused title never opens one.
  MOR_TRY(check_given_text(title, "a context title"));
  return write_tx(vault, [&](WriteTx& tx) -> Result<Context> {
    MOR_ASSIGN(Capture capture, require_fileable_capture(tx.conn, capture_id));
    MOR_ASSIGN(Context context, insert_context(tx, context_title(capture, title), "", parent_id, std::nullopt));
    // A voice note without words seeds the context with no thought.
    if (!trim_white_space(capture.body).empty())
      MOR_TRY(add_filed_thought(tx, capture, context.id, EntryKind::Thought));
    // The context links to the capture directly, besides the link from its thought. For a capture
    // without words this is the only link back.
    MOR_TRY(put_link(tx, EntityType::Context, context.id, EntityType::Capture, capture.id, Relation::DerivedFrom, ""));
    MOR_TRY(mark_capture_filed(tx, capture.id, capture.rev));
    MOR_TRY(touch_context(tx, context.id));
    // Loaded again because the context from insert_context predates touch_context.
    return load_context(tx.conn, context.id);
  });
}

}  // namespace mor
