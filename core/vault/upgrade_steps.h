// The data steps that four schema versions run after their SQL text, inside
// the same transaction.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/sql/connection.h"
#include "core/vault/fingerprint.h"

namespace mor {

// Version 2: each non-blank scratchpad becomes the first thought of its context.
Status convert_scratchpads(sql::Connection& conn, std::string_view device_id);

// Version 11: what is read before its text runs, to check the step against.
struct NotebookUpgrade {
  std::vector<std::pair<std::string, std::string>> pairs;  // (notebook, its thought), by rid
  TableFingerprint notebooks;
  TableFingerprint notes;
  TableFingerprint note_history;
};
Result<NotebookUpgrade> read_notebooks_before_upgrade(sql::Connection& conn);
// Version 11: links each notebook to its thought, titles it, drops the old column, and checks.
Status migrate_notebooks(sql::Connection& conn, const NotebookUpgrade& before);

// Version 17: context revisions lose status; revisions that only changed status go.
Status remove_status_history(sql::Connection& conn);

// Version 18: the thoughts table's kind rule admits "fact", edited in place.
Status allow_fact_kind(sql::Connection& conn);

}  // namespace mor
