// The thought record (an entry of a context's stream), its two word lists and
// the revision data its history keeps.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/base/actor.h"
#include "core/base/json.h"
#include "core/records/highlight.h"
#include "core/sql/connection.h"

namespace mor {

enum class EntryKind { Thought, Observation, Question, Decision, Insight, Action, Fact };
enum class EntryState { Open, Resolved, Dropped, Superseded };

std::string_view entry_kind_word(EntryKind kind);
std::string_view entry_state_word(EntryState state);
std::optional<EntryKind> entry_kind_from_word(std::string_view word);
std::optional<EntryState> entry_state_from_word(std::string_view word);

// A notebook a thought is linked to, with the number of its live notes.
struct EntryNotebookRef {
  std::string id;
  std::string title;
  int64_t notes = 0;
};

struct Entry {
  std::string id;
  std::string context_id;
  EntryKind kind = EntryKind::Thought;
  std::string body;
  std::string rationale;
  EntryState state = EntryState::Open;
  std::optional<int64_t> resolved_at;
  int64_t created_at = 0;
  int64_t updated_at = 0;
  int64_t rev = 0;
  std::optional<std::string> parent_id;
  bool in_progress = false;
  bool considered = false;
  std::optional<std::string> moved_to;
  std::optional<int64_t> moved_at;
  Actor origin;
  // Filled only by the reads that show thoughts on a page or in a thread;
  // every other read and reply leaves them empty.
  std::vector<Highlight> highlights;
  std::vector<EntryNotebookRef> explorations;
};

inline constexpr std::string_view kEntryColumns =
    "id, context_id, kind, body, rationale, state, resolved_at, created_at, updated_at, rev, parent_id, "
    "in_progress, considered, moved_to, moved_at, origin_kind, origin_identity";
// The same columns for statements that join other tables, under the alias e.
inline constexpr std::string_view kQualifiedEntryColumns =
    "e.id, e.context_id, e.kind, e.body, e.rationale, e.state, e.resolved_at, e.created_at, e.updated_at, e.rev, "
    "e.parent_id, e.in_progress, e.considered, e.moved_to, e.moved_at, e.origin_kind, e.origin_identity";

Result<Entry> entry_from_row(const sql::Statement& row);
// Steps the statement to its end, reading every row with entry_from_row.
Result<std::vector<Entry>> entries_from_rows(sql::Statement& stmt);
// The live thought, or NotFound "entry <id>".
Result<Entry> get_entry(sql::Connection& conn, std::string_view id);

TextMap entry_revision_fields(const Entry& entry);

}  // namespace mor
