/*
 * Lists the access log of AI clients, newest first, and decodes the subjects stored with each row.
 * Two fixed statements share one column list, so a single loop reads the rows of either by
 * position. The whole list is read inside one read transaction.
 */
#include "core/services/ai/access_log.h"

#include "core/base/json.h"
#include "core/vault/read_tx.h"

namespace mor {

namespace {

// The LEFT JOIN keeps log rows whose client has no row, and COALESCE turns their missing name into
// an empty text. The closing space matters, because WHERE or ORDER BY is appended directly.
constexpr std::string_view kLogColumns =
    "SELECT l.id, l.client_id, COALESCE(c.name, ''), l.tool, l.subjects, l.outcome, l.at FROM ai_client_access_log l "
    "LEFT JOIN ai_clients c ON c.id = l.client_id ";

// Both orders walk an index backwards: (client_id, at) or (at), each ending in the rowid.
const std::string kAllClients = std::string(kLogColumns) + "ORDER BY l.at DESC, l.rowid DESC LIMIT ?1";
// The limit is ?1 in both statements and the client ?2 in this one, so the limit is bound the same
// way whichever is chosen.
const std::string kOneClient =
    std::string(kLogColumns) + "WHERE l.client_id = ?2 ORDER BY l.at DESC, l.rowid DESC LIMIT ?1";

}  // namespace

std::vector<std::string> parse_access_subjects(std::string_view text) {
  auto parsed = parse_json(text);
  if (!parsed || !parsed->is_array()) return {};
  std::vector<std::string> out;
  out.reserve(parsed->size());
  for (const Json& item : *parsed) {
    // One item that is not a string discards the list, including items already taken: ["c1", 2]
    // gives none, not "c1".
    if (!item.is_string()) return {};
    out.push_back(item.get<std::string>());
  }
  return out;
}

Result<std::vector<AccessLogEntry>> read_access_log(const Vault& vault, const std::optional<std::string>& client_id,
                                                    int64_t limit) {
  return with_read_tx(*vault.shared, [&](sql::Connection& conn) -> Result<std::vector<AccessLogEntry>> {
    MOR_ASSIGN(auto stmt, conn.cached(client_id ? kOneClient : kAllClients));
    stmt.bind(1, limit);
    if (client_id) stmt.bind(2, *client_id);
    std::vector<AccessLogEntry> out;
    while (true) {
      MOR_ASSIGN(bool row, stmt.step());
      if (!row) break;
      AccessLogEntry e;
      MOR_ASSIGN(e.id, stmt.text(0));
      MOR_ASSIGN(e.client_id, stmt.text(1));
      MOR_ASSIGN(e.client_name, stmt.text(2));
      MOR_ASSIGN(e.tool, stmt.text(3));
      MOR_ASSIGN(std::string subjects, stmt.text(4));
      // Subjects that cannot be decoded come back empty without failing the read, so one bad text
      // does not hide the rest of the log.
      e.subjects = parse_access_subjects(subjects);
      MOR_ASSIGN(e.outcome, stmt.text(5));
      MOR_ASSIGN(e.at, stmt.integer(6));
      out.push_back(std::move(e));
    }
    return out;
  });
}

}  // namespace mor
