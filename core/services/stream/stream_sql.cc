/*
 * Builds the SQL conditions that stream queries splice into their own text, once with the
 * read-index hints and once without. They bind no parameters, and the StreamSql ones need the
 * enclosing query to call its thought row `e`.
 */
#include "core/services/stream/stream_sql.h"

#include "core/vault/read_indexes.h"

namespace mor {

namespace {

// Each lookup starts from the row at hand (CROSS JOIN keeps that order; the
// planner would otherwise walk every link or notebook for each row).
StreamSql make(bool ri) {
  StreamSql s;
  // A NULL parent_id would pass the NOT EXISTS test too, as it equals no p.id; testing it first
  // spares the lookup.
  s.top_level = "(e.parent_id IS NULL OR NOT EXISTS (SELECT 1 FROM entries p" + index_clause(ri, "read_entries_live") +
                " WHERE p.id = e.parent_id AND p.deleted_at IS NULL AND p.context_id = e.context_id))";
  s.is_answer = "EXISTS (SELECT 1 FROM links a" + index_clause(ri, "read_answers_from", "links_from") +
                (ri ? " CROSS" : "") + " JOIN entries q" + index_clause(ri, "read_entries_live") +
                " ON q.id = a.to_id AND q.deleted_at IS NULL AND q.context_id = e.context_id "
                "WHERE a.from_type = 'entry' AND a.from_id = e.id AND a.relation = 'answers' AND a.to_type = 'entry' "
                "AND a.deleted_at IS NULL)";
  // Unlike is_answer, this compares no context: a live link to a live notebook is enough.
  s.in_notebook = "EXISTS (SELECT 1 FROM exploration_thought_links t" +
                  index_clause(ri, "read_thought_notebooks", "exploration_thought_links_by_thought") +
                  (ri ? " CROSS" : "") + " JOIN explorations x" + index_clause(ri, "read_live_notebooks") +
                  " ON x.id = t.exploration_id AND x.deleted_at IS NULL "
                  "WHERE t.thought_id = e.id AND t.deleted_at IS NULL)";
  s.has_below = has_below_sql(ri, "e.id");
  return s;
}

}  // namespace

// `id` is pasted in twice as SQL, so pass an expression such as j.value, not an id's text. Only
// the answer's link must be live, so a deleted answer still counts, matching read_below, which
// walks through it.
std::string has_below_sql(bool read_indexes, std::string_view id) {
  const std::string at(id);
  return "(EXISTS (SELECT 1 FROM entries c WHERE c.parent_id = " + at + " AND c.deleted_at IS NULL) OR "
         "EXISTS (SELECT 1 FROM links l" + index_clause(read_indexes, "read_answers_to", "links_to") +
         " WHERE l.to_type = 'entry' AND l.to_id = " + at + " AND l.relation = 'answers' AND l.from_type = 'entry' "
         "AND l.deleted_at IS NULL))";
}

const StreamSql& stream_sql(bool read_indexes) {
  // Built on the first call and kept until exit, so callers may hold the reference.
  static const StreamSql with = make(true), without = make(false);
  return read_indexes ? with : without;
}

}  // namespace mor
