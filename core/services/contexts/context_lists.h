// Context summaries: one row of a context list (the sidebar, the Archive, a
// parent or child of an open context), all read by one statement with an
// extra condition per use, newest activity first.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/records/row_readers.h"
#include "core/vault/vault.h"

namespace mor {

struct ContextSummary {
  std::string id;
  std::optional<std::string> parent_id;
  std::optional<std::string> parent_title;  // only when the parent is live and outside the Archive
  std::string title;
  std::optional<Finished> finished;
  std::string next_action;
  std::string current_state;
  int64_t last_active_at = 0;
  int64_t created_at = 0;
  int64_t open_questions = 0;
  int64_t open_actions = 0;
  int64_t child_count = 0;
  std::optional<std::string> last_checkpoint_note;
  std::optional<int64_t> last_checkpoint_at;
  std::optional<std::string> last_note;  // the newest thought's first 200 characters
  std::optional<std::string> folder_id;
  std::optional<int64_t> archived_at;
  std::string description;
};

// The text of the summary statement with an extra condition and the list
// order, naming the read indexes or not (a connection's has_read_indexes()).
std::string context_summary_sql(std::string_view condition, bool read_indexes);

// The summary statement + " " + condition + the list order; `param` binds ?1.
Result<std::vector<ContextSummary>> query_context_summaries(sql::Connection& conn, std::string_view condition,
                                                            const std::optional<std::string>& param = std::nullopt);

// Live contexts outside the Archive; `finished` none lists all of them.
Result<std::vector<ContextSummary>> list_context_summaries(const Vault& vault, std::optional<bool> finished);

// The named contexts that are live and outside the Archive, newest activity
// first, each once; other ids are left out. No ids reads nothing.
Result<std::vector<ContextSummary>> context_summaries_of(const Vault& vault, const std::vector<std::string>& ids);

}  // namespace mor
