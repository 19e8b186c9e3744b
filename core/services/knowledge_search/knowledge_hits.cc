/*
 * Completes ranked candidates into hits by reading their notebooks, notes and cited sources from
 * the database, then writes a hit as JSON. complete_knowledge_hits walks the candidates in order,
 * loads a notebook tree on first need and keeps it for later candidates of the same notebook. A
 * title candidate is filled from the tree alone, while a note candidate is looked up in it and
 * also gets an excerpt and its thoughts. The set of allowed contexts filters both context ids and
 * thoughts, and a failed read ends the whole call.
 */
#include "core/services/knowledge_search/knowledge_hits.h"

#include <cmath>
#include <map>
#include <unordered_set>

#include "core/base/text.h"
#include "core/records/json_array.h"
#include "core/records/json_or_null.h"
#include "core/services/knowledge/chunk_note_text.h"
#include "core/services/proposals/notebook_tree.h"

namespace mor {

namespace {

// The thought sources of the generation that wrote the note's latest source row.
constexpr std::string_view kCitedThoughtsSql =
    "SELECT source_id, context_id FROM exploration_note_sources WHERE note_id = ?1 AND source_type = 'entry' "
    "AND generation_id IS (SELECT generation_id FROM exploration_note_sources WHERE note_id = ?1 "
    "ORDER BY created_at DESC, rowid DESC LIMIT 1) ORDER BY created_at, rowid";

// The statement must take the id as its one parameter and give the time in its first column. A
// missing row is an error here, not a time of 0.
Result<int64_t> updated_at_of(sql::Connection& conn, std::string_view sql, std::string_view id) {
  MOR_ASSIGN(auto stmt, conn.cached(sql));
  stmt.bind(1, id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return fail(CoreError::db(SQLITE_DONE, "no row for " + std::string(id)));
  return stmt.integer(0);
}

// No set at all allows every context, while an empty set allows none.
bool allowed(const std::optional<std::set<std::string>>& allowed_contexts, const std::string& context_id) {
  return !allowed_contexts || allowed_contexts->contains(context_id);
}

std::vector<std::string> shown_contexts(const std::set<std::string>& contexts,
                                        const std::optional<std::set<std::string>>& allowed_contexts) {
  std::vector<std::string> out;
  for (const std::string& id : contexts) {
    if (allowed(allowed_contexts, id)) out.push_back(id);
  }
  return out;
}

// Every run of white space as one blank, none at either end.
std::string collapse_white_space(std::string_view text) {
  std::string out;
  bool in_space = false;
  for (char32_t c : utf8_decode(text)) {
    if (is_white_space(c)) {
      in_space = true;
      continue;
    }
    // The blank is written only once a further character follows, and only after some text, so
    // both ends stay bare: "  Grey\n\n  heron " gives "Grey heron".
    if (in_space && !out.empty()) out += ' ';
    in_space = false;
    out += utf8_encode(c);
  }
  return out;
}

// The snippet when words found the note; else the text of its best chunk (the
// first without one), or its title when that chunk is missing or empty.
std::string note_excerpt(const KnowledgeCandidate& candidate, const NotebookTree& tree, const TreeNote& note) {
  if (candidate.excerpt) return *candidate.excerpt;
  // Chunks are cut again from the current text, so an ordinal stored before an edit may point past
  // the end; the range check below covers that.
  std::vector<NoteChunk> chunks = chunk_note_text(tree.title, note.title, note.body);
  const int64_t ordinal = candidate.chunk.value_or(0);
  std::string text;
  if (ordinal >= 0 && static_cast<size_t>(ordinal) < chunks.size()) {
    text = collapse_white_space(chunks[static_cast<size_t>(ordinal)].text);
  }
  if (text.empty()) text = note.title;
  // Counted in characters, not bytes, so no character is split. The ellipsis comes on top: 300
  // letters give 260 and the ellipsis, while exactly 260 stay as they are.
  std::string_view cut = first_scalars(text, kExcerptChars);
  return cut.size() < text.size() ? std::string(cut) + "…" : text;
}

// Adds to the hit rather than replacing what it holds, so it expects empty thoughts and a zero
// total. The query compares generations with IS, so when the latest source row has no generation,
// the other rows without one still match. That latest row may be of any source type, though only
// 'entry' rows are returned.
Status add_cited_thoughts(sql::Connection& conn, std::string_view note_id,
                          const std::optional<std::set<std::string>>& allowed_contexts, KnowledgeHit& hit) {
  MOR_ASSIGN(auto stmt, conn.cached(kCitedThoughtsSql));
  stmt.bind(1, note_id);
  std::unordered_set<std::string> seen;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return {};
    MOR_ASSIGN(std::string thought_id, stmt.text(0));
    MOR_ASSIGN(std::optional<std::string> context_id, stmt.optional_text(1));
    // A thought with no context is hidden once contexts are restricted. This test comes before the
    // id is marked as seen, so a thought first cited from a hidden context still counts when a
    // later row cites it from an allowed one.
    if (allowed_contexts && (!context_id || !allowed_contexts->contains(*context_id))) continue;
    if (!seen.insert(thought_id).second) continue;
    ++hit.thoughts_total;
    // The total goes on counting past the cap: seven distinct thoughts give five listed and a
    // total of 7.
    if (hit.thoughts.size() < kHitThoughts) hit.thoughts.push_back({std::move(thought_id), std::move(context_id)});
  }
}

// The pointer leads into the tree's own notes, so it holds only while that tree stays in place and
// unchanged.
const TreeNote* find_note(const NotebookTree& tree, std::string_view note_id) {
  for (const TreeNote& note : tree.notes) {
    if (note.id == note_id) return &note;
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> notebook_title_of(sql::Connection& conn, std::string_view notebook_id) {
  auto stmt = conn.cached("SELECT title FROM explorations WHERE id = ?1");
  if (!stmt) return std::nullopt;
  stmt->bind(1, notebook_id);
  auto row = stmt->step();
  if (!row || !*row) return std::nullopt;
  auto title = stmt->text(0);
  return title ? std::optional<std::string>(std::move(*title)) : std::nullopt;
}

Result<std::vector<KnowledgeHit>> complete_knowledge_hits(sql::Connection& conn,
                                                          const std::vector<KnowledgeCandidate>& candidates,
                                                          const NotebookTitleLookup& title_of,
                                                          const std::optional<std::set<std::string>>& allowed_contexts) {
  // Nodes of a std::map do not move on insertion, so the reference to a tree stays valid. The map
  // lasts for this call only, so a later call sees fresh text.
  std::map<std::string, NotebookTree, std::less<>> trees;
  std::vector<KnowledgeHit> hits;
  for (const KnowledgeCandidate& candidate : candidates) {
    auto tree_it = trees.find(candidate.notebook_id);
    if (tree_it == trees.end()) {
      MOR_ASSIGN(NotebookTree tree, load_notebook_tree(conn, candidate.notebook_id));
      tree_it = trees.emplace(candidate.notebook_id, std::move(tree)).first;
    }
    const NotebookTree& tree = tree_it->second;

    KnowledgeHit hit{.notebook_id = candidate.notebook_id,
                     .note_id = candidate.note_id,
                     .score = candidate.score,
                     .keyword = candidate.keyword,
                     .semantic = candidate.semantic};
    // A title hit leaves note_title and the thoughts empty, and its excerpt is the title snippet
    // or an empty string.
    if (!candidate.note_id) {
      MOR_ASSIGN(hit.updated_at, updated_at_of(conn, "SELECT updated_at FROM explorations WHERE id = ?1", tree.id));
      hit.context_ids = shown_contexts(tree.contexts, allowed_contexts);
      hit.notebook_title = title_of(candidate.notebook_id);
      hit.excerpt = candidate.excerpt.value_or("");
      hits.push_back(std::move(hit));
      continue;
    }
    // Deleted or moved away since it was ranked: no hit.
    const TreeNote* note = find_note(tree, *candidate.note_id);
    if (!note) continue;
    hit.excerpt = note_excerpt(candidate, tree, *note);
    MOR_TRY(add_cited_thoughts(conn, note->id, allowed_contexts, hit));
    MOR_ASSIGN(hit.updated_at, updated_at_of(conn, "SELECT updated_at FROM exploration_notes WHERE id = ?1", note->id));
    hit.notebook_title = title_of(candidate.notebook_id);
    // A title of white space alone is replaced by a preview of the body; any other title is passed
    // on untrimmed.
    hit.note_title = trim_white_space(note->title).empty() ? preview_line(note->body, kNoteTitleChars) : note->title;
    hit.context_ids = shown_contexts(note->source_contexts, allowed_contexts);
    hits.push_back(std::move(hit));
  }
  return hits;
}

OrderedJson knowledge_hit_json(const KnowledgeHit& hit) {
  OrderedJson j = OrderedJson::object();
  j["notebook_id"] = hit.notebook_id;
  j["notebook_title"] = json_or_null(hit.notebook_title);
  j["note_id"] = json_or_null(hit.note_id);
  j["note_title"] = hit.note_title;
  j["excerpt"] = hit.excerpt;
  // JSON has no form for infinity or NaN, so the key stays and its value becomes null.
  j["score"] = std::isfinite(hit.score) ? OrderedJson(hit.score) : OrderedJson(nullptr);
  j["keyword"] = hit.keyword;
  j["semantic"] = hit.semantic;
  j["context_ids"] = hit.context_ids;
  j["thoughts"] = json_array(hit.thoughts, [](const HitThought& t) {
    OrderedJson o = OrderedJson::object();
    o["thought_id"] = t.thought_id;
    o["context_id"] = json_or_null(t.context_id);
    return o;
  });
  j["thoughts_total"] = hit.thoughts_total;
  j["updated_at"] = hit.updated_at;
  return j;
}

}  // namespace mor
