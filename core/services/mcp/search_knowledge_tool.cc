/*
 * Answers one search_knowledge call: it checks the arguments, runs the query, completes the
 * candidates into hits and turns them into JSON, noting which notebooks were shown. One filter
 * object serves the whole call, deciding what the query may return and later which notebook titles
 * appear, so both decisions rest on the same remembered access answers.
 */
#include "core/services/mcp/search_knowledge_tool.h"

#include <algorithm>
#include <cmath>

#include "core/services/knowledge_search/query_knowledge.h"
#include "core/services/mcp/search_tool.h"
#include "core/services/mcp/tool_args.h"

namespace mor {

// Gives null both when the lookup fails and when the notebook may not be read, so callers treat
// the two alike. The pointer leads into memo_ and must not outlive this filter.
const NotebookReadability* KnowledgeHitFilter::readability(std::string_view notebook_id) {
  auto answer = notebook_access(conn_, caller_, memo_, notebook_id);
  if (!answer || !*answer) return nullptr;
  // Relies on notebook_access leaving a filled memo entry whenever it grants access, because the
  // result of find is used unchecked.
  return &memo_.find(notebook_id)->second.value();
}

// Without a note id the question is about the notebook's title itself, which can be withheld even
// where some notes are readable.
bool KnowledgeHitFilter::allowed(std::string_view notebook_id, std::optional<std::string_view> note_id) {
  const NotebookReadability* readable = readability(notebook_id);
  if (!readable) return false;
  return note_id ? readable->may_show_note(*note_id) : readable->title.has_value();
}

std::optional<std::string> KnowledgeHitFilter::title_for(std::string_view notebook_id) {
  const NotebookReadability* readable = readability(notebook_id);
  return readable ? readable->title : std::nullopt;
}

std::optional<double> rounded_score(double score) {
  if (!std::isfinite(score)) return std::nullopt;
  const double rounded = std::round(score * 10'000.0) / 10'000.0;
  // A finite score can still overflow when multiplied: the largest double becomes infinity here
  // and gives no score.
  if (!std::isfinite(rounded)) return std::nullopt;
  return rounded;
}

Json knowledge_tool_hit_json(const KnowledgeHit& hit) {
  Json matched = Json::array();
  if (hit.keyword) matched.push_back("keyword");
  if (hit.semantic) matched.push_back("semantic");
  Json thoughts = Json::array();
  for (const HitThought& t : hit.thoughts)
    thoughts.push_back(Json{{"context_id", t.context_id ? Json(*t.context_id) : Json(nullptr)}, {"id", t.thought_id}});
  const std::optional<double> score = rounded_score(hit.score);
  // Absent values are written as null, so each hit has the same keys.
  return Json{{"context_ids", Json(hit.context_ids)},
              {"excerpt", hit.excerpt},
              {"matched", std::move(matched)},
              {"note_id", hit.note_id ? Json(*hit.note_id) : Json(nullptr)},
              {"notebook_id", hit.notebook_id},
              {"notebook_title", hit.notebook_title ? Json(*hit.notebook_title) : Json(nullptr)},
              {"score", score ? Json(*score) : Json(nullptr)},
              {"thoughts", std::move(thoughts)},
              {"thoughts_total", hit.thoughts_total},
              {"title", hit.note_title}};
}

Result<ToolOutcome> tool_search_knowledge(WriteTx& tx, const ToolCaller& caller, const Json& args,
                                          const std::optional<QueryVector>& query) {
  MOR_TRY(check_arguments(args, "search_knowledge", {"query", "limit"}));
  MOR_ASSIGN(std::string text, required_text_arg(args, "query"));
  MOR_ASSIGN(auto limit, limit_arg(args, kKnowledgeToolMaxLimit));
  const size_t n = static_cast<size_t>(limit.value_or(kKnowledgeToolDefaultLimit));
  ToolOutcome outcome{Json{{"hits", Json::array()}, {"semantic", query.has_value()}}, {}};
  // Comes after the argument checks, so a bad call is refused even when nothing is shared.
  if (caller.shared.ids.empty()) return outcome;

  KnowledgeHitFilter filter(tx.conn, caller);
  // Both callbacks hold filter by reference, so it must stay alive until the hits are complete.
  const NoteVisible visible = [&](std::string_view notebook_id, std::optional<std::string_view> note_id) {
    return filter.allowed(notebook_id, note_id);
  };
  MOR_ASSIGN(auto candidates, query_knowledge(tx.conn, text, query, n, visible));
  const NotebookTitleLookup title_for = [&](std::string_view notebook_id) { return filter.title_for(notebook_id); };
  MOR_ASSIGN(auto hits, complete_knowledge_hits(tx.conn, candidates, title_for, caller.shared.ids));
  Json& listed = outcome.value["hits"];
  for (const KnowledgeHit& hit : hits) {
    listed.push_back(knowledge_tool_hit_json(hit));
    // Each notebook is recorded once, in hit order. Past the cap, hits are still listed but add no
    // subject.
    const bool seen = std::find(outcome.subjects.begin(), outcome.subjects.end(), hit.notebook_id) !=
                      outcome.subjects.end();
    if (!seen && outcome.subjects.size() < kSearchMaxSubjects) outcome.subjects.push_back(hit.notebook_id);
  }
  return outcome;
}

}  // namespace mor
