/*
 * Reads links and turns each end's type and id into a label, context and kind for display.
 * list_context_links collects the link rows, then resolve_link_endpoints looks up both ends of
 * each through lookup_link_end, which asks a LinkEndCache before the database. lookup_sql picks
 * the query for a type and end_from_row reads its columns by position, so those two must change
 * together. Labels made from body text go through preview_line with one shared limit.
 */
#include "core/services/thoughts/links_read.h"

#include "core/base/text.h"

namespace mor {

namespace {

constexpr size_t kLabelChars = 100;

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid.
const std::string& context_links_sql() {
  static const std::string sql = [] {
    std::string cols(kLinkColumns);
    std::string thoughts = "(SELECT id FROM entries WHERE context_id = ?1 AND deleted_at IS NULL)";
    // UNION drops duplicate rows. A link from a thought in the context to the context itself
    // matches both the second and third branch, yet comes out once.
    return "SELECT " + cols + " FROM links WHERE deleted_at IS NULL AND from_type = 'context' AND from_id = ?1" +
           " UNION SELECT " + cols + " FROM links WHERE deleted_at IS NULL AND to_type = 'context' AND to_id = ?1" +
           " UNION SELECT " + cols + " FROM links WHERE deleted_at IS NULL AND from_type = 'entry' AND from_id IN " +
           thoughts + " UNION SELECT " + cols +
           " FROM links WHERE deleted_at IS NULL AND to_type = 'entry' AND to_id IN " + thoughts +
           " ORDER BY created_at, id";
  }();
  return sql;
}

// Each query filters out deleted rows, so a deleted thing looks the same as a missing one to the
// caller.
std::string_view lookup_sql(EntityType type) {
  switch (type) {
    case EntityType::Context: return "SELECT title, finished FROM contexts WHERE id = ?1 AND deleted_at IS NULL";
    case EntityType::Entry: return "SELECT body, context_id, kind FROM entries WHERE id = ?1 AND deleted_at IS NULL";
    case EntityType::Capture: return "SELECT body, triage_state FROM captures WHERE id = ?1 AND deleted_at IS NULL";
    case EntityType::Ref:
      return "SELECT title, locator, context_id, kind FROM refs WHERE id = ?1 AND deleted_at IS NULL";
    case EntityType::Checkpoint:
      return "SELECT note, context_id, kind FROM checkpoints WHERE id = ?1 AND deleted_at IS NULL";
    // An empty view means the type cannot be a link end; lookup_link_end then skips the database
    // and reports none.
    default: return {};
  }
}

// Expects a row already stepped to from lookup_sql(type); the column numbers follow that query's
// SELECT list.
Result<LinkEnd> end_from_row(EntityType type, const std::string& id, const sql::Statement& row) {
  LinkEnd end{type, id};
  switch (type) {
    case EntityType::Context: {
      MOR_ASSIGN(end.label, row.text(0));
      MOR_ASSIGN(end.kind, row.optional_text(1));
      break;
    }
    case EntityType::Entry: {
      MOR_ASSIGN(std::string body, row.text(0));
      MOR_ASSIGN(auto context_id, row.optional_text(1));
      MOR_ASSIGN(auto kind, row.optional_text(2));
      // Shares the builder used for thoughts already in memory, so both routes give the same
      // label.
      return stored_thought_link_end(id, body, std::move(context_id), std::move(kind));
    }
    case EntityType::Capture: {
      MOR_ASSIGN(std::string body, row.text(0));
      end.label = body.empty() ? "Voice capture" : preview_line(body, kLabelChars);
      MOR_ASSIGN(end.kind, row.optional_text(1));
      break;
    }
    case EntityType::Ref: {
      MOR_ASSIGN(std::string title, row.text(0));
      MOR_ASSIGN(std::string locator, row.text(1));
      // A title is used whole, while a locator standing in for an empty title is cut to a preview.
      end.label = title.empty() ? preview_line(locator, kLabelChars) : title;
      MOR_ASSIGN(end.context_id, row.optional_text(2));
      MOR_ASSIGN(end.kind, row.optional_text(3));
      break;
    }
    // Safe as the default because types without a query never produce a row; a new type in
    // lookup_sql needs its own case here.
    default: {  // checkpoint
      MOR_ASSIGN(std::string note, row.text(0));
      end.label = note.empty() ? "Checkpoint" : preview_line(note, kLabelChars);
      MOR_ASSIGN(end.context_id, row.optional_text(1));
      MOR_ASSIGN(end.kind, row.optional_text(2));
      break;
    }
  }
  return end;
}

}  // namespace

Result<std::optional<LinkEnd>> lookup_link_end(LinkEndCache& cache, sql::Connection& conn, EntityType type,
                                               const std::string& id) {
  auto key = std::make_pair(type, id);
  // A hit may hold an empty optional, which answers "not there" without a second query.
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  std::optional<LinkEnd> found;
  if (std::string_view sql = lookup_sql(type); !sql.empty()) {
    MOR_ASSIGN(auto stmt, conn.cached(sql));
    stmt.bind(1, id);
    MOR_ASSIGN(bool row, stmt.step());
    if (row) {
      MOR_ASSIGN(LinkEnd end, end_from_row(type, id, stmt));
      found = std::move(end);
    }
  }
  // Misses are stored as well as finds. A database error returns earlier and leaves the cache
  // unchanged, so a later call can try again.
  cache.emplace(std::move(key), found);
  return found;
}

LinkEnd stored_thought_link_end(std::string id, std::string_view body, std::optional<std::string> context_id,
                                std::optional<std::string> kind) {
  return LinkEnd{.entity_type = EntityType::Entry,
                 .id = std::move(id),
                 .label = preview_line(body, kLabelChars),
                 .context_id = std::move(context_id),
                 .kind = std::move(kind)};
}

LinkEnd thought_link_end(const Entry& thought) {
  // The kind becomes its stored word, since the lookup reads that column as text.
  return stored_thought_link_end(thought.id, thought.body, thought.context_id, std::string(entry_kind_word(thought.kind)));
}

Result<std::vector<LinkView>> resolve_link_endpoints(sql::Connection& conn, const std::vector<Link>& links) {
  // Lives for this one call, so ends shared by several links are looked up once and nothing stale
  // is carried over.
  LinkEndCache cache;
  return resolve_link_endpoints(conn, links, cache);
}

Result<std::vector<LinkView>> resolve_link_endpoints(sql::Connection& conn, const std::vector<Link>& links,
                                                     LinkEndCache& cache) {
  std::vector<LinkView> views;
  for (const Link& link : links) {
    MOR_ASSIGN(auto from, lookup_link_end(cache, conn, link.from_type, link.from_id));
    MOR_ASSIGN(auto to, lookup_link_end(cache, conn, link.to_type, link.to_id));
    // One missing end drops the whole link, so the result can be shorter than the input and must
    // not be matched to it by index.
    if (!from || !to) continue;
    // The moved ends are this loop's own copies; the cache entries stay intact for later links.
    views.push_back({link, std::move(*from), std::move(*to)});
  }
  return views;
}

Result<std::vector<LinkView>> list_context_links(sql::Connection& conn, std::string_view context_id) {
  MOR_ASSIGN(auto stmt, conn.cached(context_links_sql()));
  stmt.bind(1, context_id);
  MOR_ASSIGN(std::vector<Link> links, links_from_rows(stmt));
  // The rows are already in the vector, so the cached statement is released before the lookups use
  // the same connection.
  stmt.reset();
  return resolve_link_endpoints(conn, links);
}

Result<std::vector<LinkView>> list_context_links(const Vault& vault, std::string_view context_id) {
  return with_reader(*vault.shared, [&](sql::Connection& conn) { return list_context_links(conn, context_id); });
}

}  // namespace mor
