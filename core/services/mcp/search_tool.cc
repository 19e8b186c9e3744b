/*
 * Runs the search tool over contexts, thoughts, notes and notebooks. After the arguments and the
 * requested scope are checked, the query text becomes one full-text match that all four searches
 * share. Contexts and thoughts are restricted to permitted ids inside the SQL, while notes and
 * notebooks are fetched in surplus and checked row by row through notebook_access. The hits are
 * joined group by group, and the subjects are drawn from the joined list.
 */
#include "core/services/mcp/search_tool.h"

#include <algorithm>

#include "core/services/mcp/context_forms.h"
#include "core/services/mcp/search_statements.h"
#include "core/services/mcp/thought_forms.h"
#include "core/services/mcp/tool_args.h"
#include "core/services/proposals/notebook_access.h"
#include "core/services/search/search_terms.h"

namespace mor {

namespace {

// Carries the checked arguments to the searches. The ids are tested against what is shared before
// any search runs, and match is filled last.
struct Scope {
  std::string match;
  int64_t limit = 0;
  std::optional<std::string> context_id;
  std::optional<std::string> notebook_id;
};

// The contexts searched for contexts and thoughts, as one JSON array.
std::vector<std::string> searched_contexts(const Scope& scope, const SharedContexts& shared) {
  // The notebook is tested first, so when both ids are given no contexts or thoughts are searched,
  // and the context only narrows the notes and notebooks.
  if (scope.notebook_id) return {};
  if (scope.context_id) return {*scope.context_id};
  return {shared.ids.begin(), shared.ids.end()};
}

Result<Json> context_hits(sql::Connection& conn, const Scope& scope, const std::string& ids_json) {
  MOR_ASSIGN(auto stmt, conn.cached(kSearchContextsSql));
  // The limit can be applied in SQL because each id in ids_json is already permitted and no row is
  // dropped afterwards.
  stmt.bind(1, scope.match).bind(2, scope.limit).bind(3, ids_json);
  Json hits = Json::array();
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) break;
    ContextHit hit;
    MOR_ASSIGN(hit.id, stmt.text(0));
    MOR_ASSIGN(hit.title, stmt.text(1));
    MOR_ASSIGN(hit.snippet, stmt.text(2));
    hits.push_back(context_hit_json(hit));
  }
  return hits;
}

Result<Json> thought_hits(sql::Connection& conn, const Scope& scope, const std::string& ids_json) {
  MOR_ASSIGN(auto stmt, conn.cached(kSearchThoughtsSql));
  stmt.bind(1, scope.match).bind(2, scope.limit).bind(3, ids_json);
  Json hits = Json::array();
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) break;
    ThoughtHit hit;
    MOR_ASSIGN(hit.id, stmt.text(0));
    MOR_ASSIGN(hit.context_id, stmt.text(1));
    MOR_ASSIGN(hit.kind, stmt.text(2));
    MOR_ASSIGN(hit.snippet, stmt.text(3));
    MOR_ASSIGN(hit.created_at, stmt.integer(4));
    MOR_ASSIGN(hit.state, stmt.text(5));
    hits.push_back(thought_hit_json(hit));
  }
  return hits;
}

Result<Json> note_hits(sql::Connection& conn, const ToolCaller& caller, NotebookMemo& memo, const Scope& scope) {
  MOR_ASSIGN(auto stmt, conn.cached(kSearchNotesSql));
  // Extra rows are requested because some are dropped below. The surplus is bounded, so a search
  // may end with fewer hits than the limit though more readable matches rank lower.
  stmt.bind(1, scope.match).bind(2, scope.limit * kSearchCandidateFactor);
  Json hits = Json::array();
  while (std::ssize(hits) < scope.limit) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) break;
    MOR_ASSIGN(std::string id, stmt.text(0));
    MOR_ASSIGN(std::string notebook_id, stmt.text(1));
    // This comparison comes before the access lookup, so notes of other notebooks cost no lookup.
    if (scope.notebook_id && *scope.notebook_id != notebook_id) continue;
    MOR_ASSIGN(auto readability, notebook_access(conn, caller, memo, notebook_id));
    if (!readability) continue;
    // Readable notes map to the contexts they draw on. That set serves the scope test below and is
    // also what the hit reports as context_ids.
    auto note = readability->readable_notes.find(id);
    if (note == readability->readable_notes.end()) continue;
    if (scope.context_id && !note->second.contains(*scope.context_id)) continue;
    MOR_ASSIGN(std::string title, stmt.text(2));
    MOR_ASSIGN(std::string snippet, stmt.text(3));
    hits.push_back(Json{{"context_ids", Json(note->second)},
                        {"id", std::move(id)},
                        {"notebook_id", std::move(notebook_id)},
                        {"snippet", std::move(snippet)},
                        {"title", std::move(title)},
                        {"type", "note"}});
  }
  return hits;
}

Result<Json> notebook_hits(sql::Connection& conn, const ToolCaller& caller, NotebookMemo& memo, const Scope& scope) {
  MOR_ASSIGN(auto stmt, conn.cached(kSearchNotebooksSql));
  stmt.bind(1, scope.match).bind(2, scope.limit * kSearchCandidateFactor);
  Json hits = Json::array();
  while (std::ssize(hits) < scope.limit) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) break;
    MOR_ASSIGN(std::string id, stmt.text(0));
    if (scope.notebook_id && *scope.notebook_id != id) continue;
    MOR_ASSIGN(auto readability, notebook_access(conn, caller, memo, id));
    // The snippet is cut from the title, so a notebook whose title is withheld must give no hit
    // even when its notes are readable.
    if (!readability || !readability->title) continue;
    if (scope.context_id && !readability->contexts.contains(*scope.context_id)) continue;
    MOR_ASSIGN(std::string snippet, stmt.text(1));
    // The id is given under both names, so hit_subjects finds notebook_id on a notebook hit just
    // as on a note.
    hits.push_back(Json{{"id", id}, {"notebook_id", id}, {"snippet", std::move(snippet)}, {"type", "notebook"}});
  }
  return hits;
}

// Takes a hit's notebook if it has one, else its context, else its own id. Two notes of one
// notebook and the notebook itself thus make one subject. Collection stops at the cap, so earlier
// hits take the places.
std::vector<std::string> hit_subjects(const Json& hits) {
  std::vector<std::string> subjects;
  for (const Json& hit : hits) {
    if (subjects.size() == kSearchMaxSubjects) break;
    const std::string key = hit.contains("notebook_id") ? "notebook_id" : "context_id";
    const std::string id = hit.contains(key) ? hit[key].get<std::string>() : hit["id"].get<std::string>();
    if (std::find(subjects.begin(), subjects.end(), id) == subjects.end()) subjects.push_back(id);
  }
  return subjects;
}

}  // namespace

Result<ToolOutcome> tool_search(WriteTx& tx, const ToolCaller& caller, const Json& args) {
  MOR_TRY(check_arguments(args, "search", {"query", "limit", "context_id", "notebook_id"}));
  MOR_ASSIGN(std::string query, required_text_arg(args, "query"));
  MOR_ASSIGN(auto limit, limit_arg(args, kSearchMaxLimit));
  Scope scope;
  // The limit holds for each kind of hit separately, so with a limit of 5 the reply can hold up to
  // 20.
  scope.limit = limit.value_or(kSearchMaxLimit);
  MOR_ASSIGN(scope.context_id, optional_text_arg(args, "context_id"));
  if (scope.context_id && !caller.shared.contains(*scope.context_id)) return fail(not_shared("context"));
  MOR_ASSIGN(scope.notebook_id, optional_text_arg(args, "notebook_id"));
  // One memo serves the scope check and both notebook searches, so they share the access answers.
  NotebookMemo memo;
  if (scope.notebook_id) {
    MOR_ASSIGN(auto readability, notebook_access(tx.conn, caller, memo, *scope.notebook_id));
    if (!readability) return fail(not_shared("notebook"));
  }
  ToolOutcome outcome{Json{{"hits", Json::array()}}, {}};
  std::optional<std::string> match = fts_prefix_terms(query);
  // Refusals come before this point, so an id that is not shared is refused even when the query
  // yields no terms.
  if (!match || caller.shared.ids.empty()) return outcome;
  scope.match = std::move(*match);

  Json& hits = outcome.value["hits"];
  const std::vector<std::string> contexts = searched_contexts(scope, caller.shared);
  if (!contexts.empty()) {
    const std::string ids_json = dump_compact(Json(contexts));
    MOR_ASSIGN(Json found_contexts, context_hits(tx.conn, scope, ids_json));
    MOR_ASSIGN(Json found_thoughts, thought_hits(tx.conn, scope, ids_json));
    // Groups keep a fixed order and their own ranking; scores of different kinds are not compared.
    for (Json& hit : found_contexts) hits.push_back(std::move(hit));
    for (Json& hit : found_thoughts) hits.push_back(std::move(hit));
  }
  MOR_ASSIGN(Json found_notes, note_hits(tx.conn, caller, memo, scope));
  MOR_ASSIGN(Json found_notebooks, notebook_hits(tx.conn, caller, memo, scope));
  for (Json& hit : found_notes) hits.push_back(std::move(hit));
  for (Json& hit : found_notebooks) hits.push_back(std::move(hit));
  // Needs the finished list, since subjects follow the order of the hits.
  outcome.subjects = hit_subjects(hits);
  return outcome;
}

}  // namespace mor
