/*
 * Reads the generations whose provider is mcp as list rows, and counts the unread ones per
 * context. context_proposals and proposal_notices differ only in the SQL condition they hand to
 * list_proposals, which collects the matching rows first and then runs two more queries per row,
 * for the preview and for the contexts. The unread counts come from a grouped query of their own.
 * The vault-level functions borrow a reader connection through with_reader, and one list with its
 * follow-up queries stays on that connection. A failing step ends the whole read with its error,
 * so no partial list is returned.
 */
#include "core/services/proposals/proposal_list.h"

#include <fmt/format.h>

#include <utility>

#include "core/base/text.h"

namespace mor {

namespace {

// read_listed_row reads these columns by index, so the two must change together. The parentheses
// around the first placeholder keep an OR in the condition from bypassing the provider test. The
// left join keeps a proposal whose context row is gone, with an empty title. Ordering by id after
// the time decides which of several equally old rows the limit cuts.
constexpr std::string_view kListSql =
    "SELECT g.id, COALESCE(g.edited_title, g.title), g.requested_model, g.status, g.seen_at IS NULL, "
    "g.archived_at IS NOT NULL, g.context_id, COALESCE(c.title, ''), g.exploration_id, g.created_at, "
    "json_extract(g.scope, '$.target') IS NOT NULL, "
    "(SELECT COUNT(*) FROM exploration_note_proposals p WHERE p.generation_id = g.id) "
    "FROM exploration_generations g LEFT JOIN contexts c ON c.id = g.context_id "
    "WHERE g.provider = 'mcp' AND ({}) ORDER BY g.created_at DESC, g.id ASC LIMIT {}";

// IS NOT NULL is 0 for a root and 1 for a child, so roots sort first, then position and id decide.
// COALESCE falls back only on NULL: an edited title of '' still replaces the proposed one.
constexpr std::string_view kFirstSectionSql =
    "SELECT COALESCE(edited_title, title), COALESCE(edited_body, body) FROM exploration_note_proposals "
    "WHERE generation_id = ?1 ORDER BY parent_proposal_id IS NOT NULL, position, id LIMIT 1";

// The CASE has no ELSE, so a live context yields NULL, read as no state. Deleted is tested before
// archived and wins when both times are set. The role comparison is 0 for the origin, which puts
// it first.
constexpr std::string_view kContextsSql =
    "SELECT x.context_id, COALESCE(c.title, ''), x.role, "
    "CASE WHEN c.id IS NULL OR c.deleted_at IS NOT NULL THEN 'deleted' "
    "WHEN c.archived_at IS NOT NULL THEN 'archived' END "
    "FROM exploration_generation_contexts x LEFT JOIN contexts c ON c.id = x.context_id "
    "WHERE x.generation_id = ?1 ORDER BY x.role <> 'origin', x.position, x.context_id";

// A proposal drawing on two contexts adds one to each, so the counts cannot be summed into a
// number of proposals. Contexts are not joined, so a deleted one still gets its count, and a
// context with nothing unread has no row.
constexpr std::string_view kUnreadCountsSql =
    "SELECT x.context_id, COUNT(*) FROM exploration_generation_contexts x "
    "JOIN exploration_generations g ON g.id = x.generation_id "
    "WHERE g.provider = 'mcp' AND g.seen_at IS NULL AND g.archived_at IS NULL AND g.status = 'review' "
    "GROUP BY x.context_id";

// EXISTS keeps a proposal with several live contexts to one row, where a join would repeat it.
// Only deletion is tested, so an archived context is enough to raise the notice.
constexpr std::string_view kNoticeCondition =
    "g.seen_at IS NULL AND g.archived_at IS NULL AND g.status = 'review' AND EXISTS ("
    "SELECT 1 FROM exploration_generation_contexts x JOIN contexts c ON c.id = x.context_id "
    "WHERE x.generation_id = g.id AND c.deleted_at IS NULL)";

// The context's proposals found through exploration_generation_contexts_by_context,
// not by testing every proposal of every context.
constexpr std::string_view kContextCondition =
    "g.id IN (SELECT x.generation_id FROM exploration_generation_contexts x WHERE x.context_id = ?1) "
    "AND (?2 = '1' OR g.archived_at IS NULL)";

Result<std::string> first_section_preview(sql::Connection& conn, std::string_view generation_id) {
  MOR_ASSIGN(auto s, conn.cached(kFirstSectionSql));
  s.bind(1, generation_id);
  MOR_ASSIGN(bool row, s.step());
  // A proposal without sections has an empty preview, which is not an error.
  if (!row) return std::string();
  MOR_ASSIGN(std::string title, s.text(0));
  MOR_ASSIGN(std::string body, s.text(1));
  std::string_view trimmed = trim_white_space(title);
  // A title of white space alone counts as none, and the body gets the longer limit of 140. With a
  // title, the body is cut at 110 and the title itself is not shortened.
  if (trimmed.empty()) return preview_line(body, 140);
  return fmt::format("{}: {}", trimmed, preview_line(body, 110));
}

// The listed row before its first section and contexts are read.
struct ListedRow {
  ProposalListItem item;
  // Kept outside the item because it may reach notebook_id only after the status has been checked.
  std::optional<std::string> exploration_id;
};

Result<ListedRow> read_listed_row(const sql::Statement& s) {
  ListedRow row;
  ProposalListItem& item = row.item;
  MOR_ASSIGN(item.id, s.text(0));
  MOR_ASSIGN(item.title, s.text(1));
  MOR_ASSIGN(item.client, s.text(2));
  MOR_ASSIGN(item.status, s.text(3));
  MOR_ASSIGN(item.unread, s.flag(4));
  MOR_ASSIGN(item.archived, s.flag(5));
  MOR_ASSIGN(item.origin_context_id, s.text(6));
  MOR_ASSIGN(item.origin_context_title, s.text(7));
  MOR_ASSIGN(row.exploration_id, s.optional_text(8));
  MOR_ASSIGN(item.created_at, s.integer(9));
  MOR_ASSIGN(item.updates, s.flag(10));
  MOR_ASSIGN(item.sections, s.integer(11));
  return row;
}

}  // namespace

// A generation without context rows, or an unknown id, gives an empty vector rather than an error.
Result<std::vector<ProposalContext>> load_proposal_contexts(sql::Connection& conn, std::string_view generation_id) {
  MOR_ASSIGN(auto s, conn.cached(kContextsSql));
  s.bind(1, generation_id);
  std::vector<ProposalContext> out;
  while (true) {
    MOR_ASSIGN(bool row, s.step());
    if (!row) break;
    ProposalContext context;
    MOR_ASSIGN(context.context_id, s.text(0));
    MOR_ASSIGN(context.title, s.text(1));
    MOR_ASSIGN(context.role, s.text(2));
    MOR_ASSIGN(context.state, s.optional_text(3));
    out.push_back(std::move(context));
  }
  return out;
}

Result<std::vector<ProposalListItem>> list_proposals(sql::Connection& conn, std::string_view condition,
                                                     const std::vector<std::string>& params) {
  // The condition varies by caller, so the statement is prepared afresh.
  MOR_ASSIGN(auto s, conn.prepare(fmt::format(kListSql, condition, kProposalListLimit)));
  // SQL parameters count from 1, so params[0] is bound to ?1.
  for (size_t i = 0; i < params.size(); ++i) s.bind(static_cast<int>(i + 1), params[i]);
  // The list statement is stepped to its end before the queries for each row begin, so they never
  // run in the middle of its iteration.
  std::vector<ListedRow> rows;
  while (true) {
    MOR_ASSIGN(bool row, s.step());
    if (!row) break;
    MOR_ASSIGN(ListedRow listed, read_listed_row(s));
    rows.push_back(std::move(listed));
  }
  std::vector<ProposalListItem> out;
  out.reserve(rows.size());
  for (ListedRow& row : rows) {
    ProposalListItem& item = row.item;
    MOR_ASSIGN(item.preview, first_section_preview(conn, item.id));
    MOR_ASSIGN(item.contexts, load_proposal_contexts(conn, item.id));
    // In any other status notebook_id stays empty, even if the row holds an exploration_id.
    if (item.status == "applied" || item.status == "partly_applied") item.notebook_id = row.exploration_id;
    out.push_back(std::move(item));
  }
  return out;
}

Result<std::vector<ProposalListItem>> context_proposals(const Vault& vault, std::string_view context_id,
                                                        bool include_archived) {
  return with_reader(*vault.shared, [&](sql::Connection& conn) {
    // The parameters are all strings, so the flag travels as "1" or "0", and the condition
    // compares ?2 with the text '1'.
    return list_proposals(conn, kContextCondition, {std::string(context_id), include_archived ? "1" : "0"});
  });
}

Result<std::vector<ProposalListItem>> proposal_notices(const Vault& vault) {
  return with_reader(*vault.shared, [&](sql::Connection& conn) { return list_proposals(conn, kNoticeCondition, {}); });
}

Result<std::vector<UnreadCount>> proposal_unread_counts(const Vault& vault) {
  return with_reader(*vault.shared, [&](sql::Connection& conn) -> Result<std::vector<UnreadCount>> {
    // The query has no ORDER BY, so callers cannot count on the order of the contexts.
    MOR_ASSIGN(auto s, conn.cached(kUnreadCountsSql));
    std::vector<UnreadCount> out;
    while (true) {
      MOR_ASSIGN(bool row, s.step());
      if (!row) break;
      UnreadCount count;
      MOR_ASSIGN(count.context_id, s.text(0));
      MOR_ASSIGN(count.unread, s.integer(1));
      out.push_back(std::move(count));
    }
    return out;
  });
}

}  // namespace mor
