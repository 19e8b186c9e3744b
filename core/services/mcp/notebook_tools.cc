/*
 * Answers two tools about notebooks: one lists those the caller may read, the other returns the
 * notes of one. Both leave it to notebook_readability to say whether a notebook shows and which of
 * its notes do. Reading loads the whole tree, works out parents over all of it, narrows to a
 * subtree if one note is asked for, drops the withheld notes, and then walks what is left under
 * the cursor, the limit and the text budget. A cursor is a position in that filtered list, so it
 * only keeps its meaning while the same arguments and the same readable notes apply.
 */
#include "core/services/mcp/notebook_tools.h"

#include <charconv>

#include "core/base/text.h"
#include "core/services/mcp/tool_args.h"
#include "core/services/proposals/notebook_access.h"
#include "core/services/proposals/notebook_tree.h"

namespace mor {

namespace {

std::string_view written_by_word(WrittenBy by) {
  switch (by) {
    case WrittenBy::Generated:
      return "a conversion (unchanged since)";
    case WrittenBy::Edited:
      return "a conversion, then edited by you";
    case WrittenBy::User:
      // Leaves the switch for the return below, which also serves a value outside the enumerators.
      break;
  }
  return "you";
}

// A missing title is written as an explicit null, so the key is present either way.
Json title_json(const std::optional<std::string>& title) { return title ? Json(*title) : Json(nullptr); }

Result<std::vector<std::string>> live_notebook_ids(sql::Connection& conn) {
  // The id breaks ties between equal times, so the cap on the list cuts at a repeatable place.
  MOR_ASSIGN(auto stmt, conn.cached("SELECT id FROM explorations WHERE deleted_at IS NULL ORDER BY updated_at DESC, id"));
  std::vector<std::string> ids;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) break;
    MOR_ASSIGN(std::string id, stmt.text(0));
    ids.push_back(std::move(id));
  }
  return ids;
}

// The sources of the note's latest generation that lie in a shared context, as recorded.
Result<Json> shared_sources(sql::Connection& conn, const SharedContexts& shared, std::string_view note_id) {
  // The newest source row names the generation, with rowid settling equal times. IS rather than =
  // lets a null generation match other null rows; with = such a note would lose its sources.
  MOR_ASSIGN(auto stmt, conn.cached(
                            "SELECT s.source_type, s.source_id, s.context_id FROM exploration_note_sources s "
                            "WHERE s.note_id = ?1 AND s.generation_id IS (SELECT l.generation_id FROM "
                            "exploration_note_sources l WHERE l.note_id = ?1 ORDER BY l.created_at DESC, l.rowid DESC "
                            "LIMIT 1) ORDER BY s.created_at, s.rowid"));
  stmt.bind(1, note_id);
  Json sources = Json::array();
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) break;
    MOR_ASSIGN(std::string type, stmt.text(0));
    MOR_ASSIGN(std::string id, stmt.text(1));
    MOR_ASSIGN(std::optional<std::string> context_id, stmt.optional_text(2));
    // A source without a context cannot be checked against the shared set, so it is dropped too.
    if (!context_id || !shared.contains(*context_id)) continue;
    sources.push_back(Json{{"context_id", std::move(*context_id)},
                           {"id", std::move(id)},
                           {"type", type == "entry" ? std::string("thought") : std::move(type)}});
  }
  return sources;
}

// Each note's parent by outline: the nearest earlier note of smaller depth.
std::vector<std::optional<size_t>> outline_parents(const std::vector<TreeNote>& notes) {
  std::vector<std::optional<size_t>> parents(notes.size());
  std::vector<size_t> open;  // the chain of notes above the current one
  // With depths 0, 1, 2, 1 the chain before the last note is 0, 1, 2. Notes 2 and 1 are popped
  // because they are not shallower, which leaves note 0 as its parent.
  for (size_t i = 0; i < notes.size(); ++i) {
    while (!open.empty() && notes[open.back()].depth >= notes[i].depth) open.pop_back();
    if (!open.empty()) parents[i] = open.back();
    open.push_back(i);
  }
  return parents;
}

struct ReadRequest {
  std::optional<std::string> note_id;
  bool outline = false;
  std::optional<int64_t> limit;
  uint64_t start = 0;
};

Result<ReadRequest> read_request(const Json& args) {
  ReadRequest request;
  MOR_ASSIGN(request.note_id, optional_text_arg(args, "note_id"));
  MOR_ASSIGN(request.outline, bool_arg(args, "outline"));
  MOR_ASSIGN(request.limit, limit_arg(args, kReadNotebookMaxLimit));
  MOR_ASSIGN(auto cursor, optional_text_arg(args, "cursor"));
  if (cursor) {
    auto start = parse_notebook_cursor(*cursor);
    if (!start) return fail(CoreError::invalid("`cursor` is not one this server gave"));
    request.start = *start;
  }
  return request;
}

}  // namespace

std::optional<uint64_t> parse_notebook_cursor(std::string_view text) {
  // from_chars takes no plus sign, so one is stripped here; a second one, as in "++1", still
  // fails.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The error covers a missing digit and a value past 64 bits. The end check covers leftovers:
  // "2.0" parses as 2 but stops at the dot.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

Result<ToolOutcome> tool_list_notebooks(WriteTx& tx, const ToolCaller& caller) {
  ToolOutcome outcome{Json{{"notebooks", Json::array()}}, {}};
  if (caller.shared.ids.empty()) return outcome;
  MOR_ASSIGN(std::vector<std::string> ids, live_notebook_ids(tx.conn));
  Json& listed = outcome.value["notebooks"];
  for (const std::string& id : ids) {
    // The cap counts listed notebooks, so unreadable ones passed on the way use up no places.
    if (listed.size() == kMaxListedNotebooks) break;
    MOR_ASSIGN(auto readability, notebook_readability(tx.conn, caller, id));
    if (!readability) continue;
    listed.push_back(Json{{"id", id},
                          {"title", title_json(readability->title)},
                          {"visible_notes", readability->readable_notes.size()},
                          {"withheld_notes", readability->withheld}});
    outcome.subjects.push_back(id);
  }
  return outcome;
}

Result<ToolOutcome> tool_read_notebook(WriteTx& tx, const ToolCaller& caller, const Json& args) {
  MOR_TRY(check_arguments(args, "read_notebook", {"id", "note_id", "outline", "limit", "cursor"}));
  MOR_ASSIGN(std::string id, required_text_arg(args, "id"));
  // Checked before the remaining arguments are parsed, so a notebook that is not shared gets the
  // same refusal even when the cursor is malformed.
  MOR_ASSIGN(auto readability, notebook_readability(tx.conn, caller, id));
  if (!readability) return fail(not_shared("notebook"));
  MOR_ASSIGN(NotebookTree tree, load_notebook_tree(tx.conn, id));
  MOR_ASSIGN(ReadRequest request, read_request(args));
  const std::vector<std::optional<size_t>> parents = outline_parents(tree.notes);

  size_t first = 0;
  size_t end = tree.notes.size();
  if (request.note_id) {
    auto at = std::find_if(tree.notes.begin(), tree.notes.end(), [&](const TreeNote& n) { return n.id == *request.note_id; });
    // A withheld note and an absent one get the same refusal, so the reply does not reveal that
    // the withheld one exists.
    if (at == tree.notes.end() || !readability->may_show_note(at->id)) return fail(not_shared("note"));
    first = static_cast<size_t>(at - tree.notes.begin());
    // The subtree is the run of deeper notes right after the chosen one. With depths 0, 1, 2, 1
    // and the second note chosen, end stops at 3.
    end = first + 1;
    while (end < tree.notes.size() && tree.notes[end].depth > at->depth) ++end;
  }
  // Maps positions in the readable list, which cursors use, to indexes in tree.notes, which
  // parents uses. The two must not be mixed.
  std::vector<size_t> list;
  for (size_t i = first; i < end; ++i)
    if (readability->may_show_note(tree.notes[i].id)) list.push_back(i);

  Json notes = Json::array();
  Json next_cursor = nullptr;
  size_t passed_over = 0;
  size_t total_chars = 0;
  // The start is compared at 64 bits before it is narrowed, so a huge cursor gives an empty page
  // rather than a wrapped position.
  for (size_t at = request.start < list.size() ? static_cast<size_t>(request.start) : list.size(); at < list.size();
       ++at) {
    // Reached only while a readable note remains, so a page that ends exactly on the last note
    // gives no cursor. Passed-over notes do not count towards the limit.
    if (request.limit && std::ssize(notes) == *request.limit) {
      next_cursor = std::to_string(at);
      break;
    }
    const size_t i = list[at];
    const TreeNote& note = tree.notes[i];
    const size_t text_chars = count_scalars(note.body);
    const size_t chars = count_scalars(note.title) + (request.outline ? 0 : text_chars);
    // The first note is taken whatever its size, so a page with notes left is never empty. A later
    // one that does not fit is skipped and smaller ones may still follow: after 50,000, a note of
    // 80,000 is passed over and one of 10,000 brings the total to 60,000.
    if (!notes.empty() && total_chars + chars > kReadNotebookBudgetChars) {
      ++passed_over;
      continue;
    }
    total_chars += chars;
    Json listed{{"depth", note.depth}, {"id", note.id}, {"title", note.title},
                {"written_by", written_by_word(note.written_by)}};
    // When the parent is withheld the key is left out and no higher ancestor takes its place;
    // depth still shows the gap.
    if (parents[i] && readability->may_show_note(tree.notes[*parents[i]].id))
      listed["parent"] = tree.notes[*parents[i]].id;
    if (request.outline) {
      listed["text_chars"] = text_chars;
    } else {
      listed["text"] = note.body;
      MOR_ASSIGN(listed["sources"], shared_sources(tx.conn, caller.shared, note.id));
    }
    notes.push_back(std::move(listed));
  }

  // The total covers the readable notes of the chosen range, not just this page. The withheld
  // count is for the whole notebook, even when a single note was asked for.
  Json reply{{"id", id},
             {"next_cursor", std::move(next_cursor)},
             {"notes", std::move(notes)},
             {"notes_not_shown_for_size", passed_over},
             {"notes_total", list.size()},
             {"title", title_json(readability->title)},
             {"withheld_notes", readability->withheld}};
  if (request.outline) reply["outline"] = true;
  return ToolOutcome{std::move(reply), {id}};
}

}  // namespace mor
