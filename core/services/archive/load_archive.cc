/*
 * Fills the listing from three reads on one connection inside a single read transaction, then
 * turns it into JSON. Folders are ordered by SQL, contexts are sorted again in C++ because their
 * order needs Unicode lower-casing, and captures keep the order of their query. A failed read ends
 * the call with its error, so a partly filled listing is not returned.
 */
#include "core/services/archive/load_archive.h"

#include <algorithm>
#include <unordered_map>

#include "core/base/text.h"
#include "core/services/captures/capture_list_json.h"
#include "core/services/contexts/context_summary_json.h"
#include "core/services/folders/folder_list.h"
#include "core/vault/read_tx.h"

namespace mor {

namespace {

Result<std::vector<Folder>> archived_folders(sql::Connection& conn) {
  // Built on the first call and kept, since the text never changes.
  static const std::string sql = "SELECT " + std::string(kFolderColumns) +
                                 " FROM folders WHERE deleted_at IS NULL AND archived_at IS NOT NULL"
                                 " ORDER BY name COLLATE NOCASE, rid";
  MOR_ASSIGN(auto stmt, conn.cached(sql));
  return collect_folder_rows(stmt);
}

Result<std::vector<ContextSummary>> archived_contexts(sql::Connection& conn) {
  MOR_ASSIGN(auto contexts, query_context_summaries(conn, "AND c.archived_at IS NOT NULL"));
  std::unordered_map<std::string, std::string> lowered;
  // Titles are lowered once here, not in each comparison, and keyed by id because the sort moves
  // the summaries about.
  for (const auto& s : contexts) lowered.emplace(s.id, unicode_lower(s.title));
  // Stable: rows equal in both keys keep the query's order (newest activity first).
  std::stable_sort(contexts.begin(), contexts.end(), [&](const ContextSummary& a, const ContextSummary& b) {
    // Once this line is passed, both times are set or both are empty, so the next line
    // dereferences them only when set. Times 30, 10, 30 with titles "b", "a", "A" come out as "A",
    // "b", "a".
    if (a.archived_at.has_value() != b.archived_at.has_value()) return a.archived_at.has_value();
    if (a.archived_at != b.archived_at) return *a.archived_at > *b.archived_at;
    return lowered.at(a.id) < lowered.at(b.id);
  });
  return contexts;
}

}  // namespace

Result<ArchiveListing> load_archive(const Vault& vault) {
  return with_read_tx(*vault.shared, [](sql::Connection& conn) -> Result<ArchiveListing> {
    ArchiveListing listing;
    MOR_ASSIGN(listing.folders, archived_folders(conn));
    MOR_ASSIGN(listing.contexts, archived_contexts(conn));
    MOR_ASSIGN(listing.captures, query_captures(conn, CaptureFilter{TriageState::Dismissed, -1}));
    return listing;
  });
}

OrderedJson serialize_archive_listing(const ArchiveListing& listing) {
  OrderedJson j = OrderedJson::object();
  j["folders"] = serialize_folders(listing.folders);
  j["contexts"] = serialize_context_summaries(listing.contexts);
  j["captures"] = capture_list_json(listing.captures);
  return j;
}

}  // namespace mor
