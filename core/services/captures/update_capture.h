// Starring an Inbox task and changing how far it has got.
#pragma once

#include <optional>
#include <string_view>

#include "core/records/capture.h"
#include "core/vault/vault.h"
#include "core/vault/write_tx.h"

namespace mor {

// Derived from the row: done while done_at is set, else in progress while
// in_progress is 1, else not started.
enum class TaskStep { NotStarted, InProgress, Done };

std::string_view task_step_word(TaskStep step);  // "not_started", "in_progress", "done"
std::optional<TaskStep> task_step_from_word(std::string_view word);
TaskStep task_step_of(const Capture& capture);

struct CapturePatch {
  std::optional<bool> priority;  // absent: unchanged
  std::optional<TaskStep> step;  // absent: unchanged
};

// Inside a write: applies the patch to the live capture; true when the row
// changed (rev + 1 and a capture "put"). Any capture may be starred; a step
// other than the current one needs a task in the Inbox (Invalid "only a task
// in the Inbox can change how far it has got"); asking for the current step
// keeps the first done_at. NotFound "capture <id>", Db.
Result<bool> set_task_progress(WriteTx& tx, std::string_view id, const CapturePatch& patch);

// set_task_progress in one write; gives the capture, also when nothing changed.
Result<Capture> update_capture(const Vault& vault, std::string_view id, const CapturePatch& patch);

}  // namespace mor
