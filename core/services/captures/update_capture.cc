/*
 * Changes the star and the step of captures inside a write. Both update functions go through
 * set_task_progress, which reads the live row, works out the new values and writes row and change
 * record only when something differs; update_captures does so for many ids in one write.
 */
#include "core/services/captures/update_capture.h"

#include "core/services/captures/capture_operations.h"

#include "core/base/words.h"

namespace mor {

namespace {
// Must keep the order of the TaskStep enumerators, as nothing else here ties a word to its value.
constexpr std::string_view kStepWords[] = {"not_started", "in_progress", "done"};
}  // namespace

std::string_view task_step_word(TaskStep step) { return enum_word(kStepWords, step); }
std::optional<TaskStep> task_step_from_word(std::string_view word) { return enum_from_word<TaskStep>(kStepWords, word); }

TaskStep task_step_of(const Capture& capture) {
  if (capture.done_at) return TaskStep::Done;
  return capture.in_progress ? TaskStep::InProgress : TaskStep::NotStarted;
}

Result<bool> set_task_progress(WriteTx& tx, std::string_view id, const CapturePatch& patch) {
  MOR_ASSIGN(Capture capture, get_capture(tx.conn, id));
  const bool priority = patch.priority.value_or(capture.priority);
  bool in_progress = capture.in_progress;
  std::optional<int64_t> done_at = capture.done_at;
  const bool step_changes = patch.step && *patch.step != task_step_of(capture);
  if (step_changes) {
    // Asked only when the step really changes, so a filed capture that is already done accepts
    // Done again.
    if (capture.triage_state != TriageState::Inbox)
      return fail(CoreError::invalid("only a task in the Inbox can change how far it has got"));
    // Both columns follow from the one step, so a done task loses its in_progress mark and a
    // reopened one its done_at.
    in_progress = *patch.step == TaskStep::InProgress;
    done_at = *patch.step == TaskStep::Done ? std::optional<int64_t>(tx.now) : std::nullopt;
  }
  if (priority == capture.priority && !step_changes) return false;

  const int64_t rev = capture.rev + 1;
  MOR_ASSIGN(auto stmt, tx.conn.cached("UPDATE captures SET priority = ?2, done_at = ?3, in_progress = ?4, "
                                       "updated_at = ?5, rev = ?6 WHERE id = ?1"));
  stmt.bind(1, id).bind(2, priority ? 1 : 0).bind(3, done_at).bind(4, in_progress ? 1 : 0).bind(5, tx.now).bind(6, rev);
  MOR_TRY(stmt.run());
  MOR_TRY(record_change(tx, "capture", id, "put", rev));
  return true;
}

Result<Capture> update_capture(const Vault& vault, std::string_view id, const CapturePatch& patch) {
  return write_tx(vault, [&](WriteTx& tx) -> Result<Capture> {
    MOR_TRY(set_task_progress(tx, id, patch));
    return get_capture(tx.conn, id);
  });
}

Result<int64_t> update_captures(const Vault& vault, const std::vector<std::string>& ids, const CapturePatch& patch) {
  return write_tx(vault, [&](WriteTx& tx) -> Result<int64_t> {
    int64_t changed = 0;
    for (const std::string& id : ids) {
      // The first failing id ends the loop with its error. An id listed twice counts once, since
      // the second pass finds nothing left to change.
      MOR_ASSIGN(bool did, set_task_progress(tx, id, patch));
      changed += did ? 1 : 0;
    }
    return changed;
  });
}

}  // namespace mor
