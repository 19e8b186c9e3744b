// A checkpoint: a dated, immutable picture of a context. The picture, the
// CheckpointSnapshot, is one JSON object in the row's `snapshot` column:
//   {"v":1,"content_hash":"<64 hex>","context":{title, description, finished,
//    current_state, next_action, scratchpad, outcome},"open_questions":[...],
//    "active_decisions":[...],"open_actions":[...],"entries_since_previous":[...],
//    "refs":[...]}
// with thoughts as {id, kind, body, rationale, state[, in_progress:true]} and
// references as {id, kind, title, locator}. Reading accepts keys in any order,
// skips unknown ones, refuses a key given twice, and requires every key but
// content_hash, finished and in_progress.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/base/actor.h"
#include "core/records/entry.h"
#include "core/records/ref.h"
#include "core/records/row_readers.h"
#include "core/sql/statement.h"

namespace mor {

enum class CheckpointKind { Manual, Auto, Complete };

std::string_view checkpoint_kind_word(CheckpointKind kind);
std::optional<CheckpointKind> checkpoint_kind_from_word(std::string_view word);
// Anything but the three words is a conversion failure "unknown CheckpointKind: <text>".
Result<CheckpointKind> checkpoint_kind_from_row(const sql::Statement& row, int col);

struct SnapContext {
  std::string title;
  std::string description;
  std::optional<Finished> finished;
  std::string current_state;
  std::string next_action;
  std::string scratchpad;
  std::string outcome;
};

struct SnapEntry {
  std::string id;
  EntryKind kind = EntryKind::Thought;
  std::string body;
  std::string rationale;
  EntryState state = EntryState::Open;
  bool in_progress = false;
};

struct SnapRef {
  std::string id;
  RefKind kind = RefKind::Url;
  std::string title;
  std::string locator;
};

struct CheckpointSnapshot {
  int64_t v = 1;
  std::string content_hash;
  SnapContext context;
  std::vector<SnapEntry> open_questions;
  std::vector<SnapEntry> active_decisions;
  std::vector<SnapEntry> open_actions;
  std::vector<SnapEntry> entries_since_previous;
  std::vector<SnapRef> refs;
};

// A text that does not follow the reading rules is a Db conversion failure
// of column `col` carrying the reader's message; nothing is repaired.
Result<CheckpointSnapshot> read_checkpoint_snapshot(std::string_view text, int col = 4);

struct Checkpoint {
  std::string id;
  std::string context_id;
  CheckpointKind kind = CheckpointKind::Manual;
  std::string note;
  CheckpointSnapshot snapshot;
  int64_t created_at = 0;
  Actor origin;
};

struct CheckpointSummary {
  std::string id;
  std::string context_id;
  CheckpointKind kind = CheckpointKind::Manual;
  std::string note;
  int64_t created_at = 0;
};

}  // namespace mor
