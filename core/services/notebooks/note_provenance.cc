/*
 * Reports which stored records a note's text was generated from, without writing anything.
 * note_provenance checks the note's text against its stored hash, collects the citations of one
 * generation, and hands each distinct source to source_states. That function lets read_source fill
 * in the label, revision and availability from the table for the source's type, then adds the
 * context and the notebook. A source without a row stays in the answer as gone, while a note
 * without a row fails the call.
 */
#include "core/services/notebooks/note_provenance.h"

#include <set>
#include <utility>

#include "core/base/outside_text.h"
#include "core/base/text.h"
#include "core/records/note_hash.h"

namespace mor {

namespace {

// The inner query takes the generation of the newest citation, with rowid settling equal times. IS
// also matches NULL, so if the newest citation has no generation, the ones without a generation
// are returned together.
constexpr std::string_view kSourcesSql =
    "SELECT source_type, source_id, source_rev, context_id, generation_id FROM exploration_note_sources "
    "WHERE note_id = ?1 AND generation_id IS (SELECT generation_id FROM exploration_note_sources WHERE note_id = ?1 "
    "ORDER BY created_at DESC, rowid DESC LIMIT 1) ORDER BY created_at, rowid";

// A title of only white space counts as empty, so labels fall back to the body or locator.
bool has_content(std::string_view text) { return !trim_white_space(text).empty(); }

// Reads the source's own row; leaves `view` as "(gone)" when there is none.
Status read_source(sql::Connection& conn, std::string_view type, std::string_view id, SourceView& view,
                   std::optional<std::string>& own_context) {
  // No branch filters on deleted_at: a deleted source keeps its label and revision, and only its
  // available flag turns false.
  if (type == "entry") {
    MOR_ASSIGN(auto s, conn.cached("SELECT body, kind, rev, deleted_at IS NULL, context_id FROM entries WHERE id = ?1"));
    s.bind(1, id);
    MOR_ASSIGN(bool row, s.step());
    // Returning success without a row leaves the caller's defaults: the "(gone)" label, no current
    // revision and not available.
    if (!row) return {};
    MOR_ASSIGN(std::string body, s.text(0));
    view.label = preview_line(body, 140);
    MOR_ASSIGN(view.kind, s.optional_text(1));
    MOR_ASSIGN(view.current_rev, s.optional_integer(2));
    MOR_ASSIGN(view.available, s.flag(3));
    MOR_ASSIGN(own_context, s.optional_text(4));
  } else if (type == "exploration_note") {
    // A note is available only while both it and its notebook are live. The inner join makes a
    // note without a notebook row read as gone. No own_context is set here, so a note has a
    // context only if the citation names one.
    MOR_ASSIGN(auto s, conn.cached("SELECT n.title, n.body, n.rev, n.deleted_at IS NULL AND x.deleted_at IS NULL, "
                                   "x.title FROM exploration_notes n JOIN explorations x ON x.id = n.exploration_id "
                                   "WHERE n.id = ?1"));
    s.bind(1, id);
    MOR_ASSIGN(bool row, s.step());
    if (!row) return {};
    MOR_ASSIGN(std::string title, s.text(0));
    MOR_ASSIGN(std::string body, s.text(1));
    MOR_ASSIGN(std::string notebook_title, s.text(4));
    // A note titled "Plan" in notebook "Tree" is labelled "Tree › Plan"; an untitled one shows a
    // preview of its body after the mark.
    view.label = notebook_title + " \u203A " + (has_content(title) ? title : preview_line(body, 120));
    view.kind = "note";
    MOR_ASSIGN(view.current_rev, s.optional_integer(2));
    MOR_ASSIGN(view.available, s.flag(3));
  } else if (type == "ref") {
    MOR_ASSIGN(auto s, conn.cached("SELECT title, locator, kind, rev, deleted_at IS NULL, context_id FROM refs "
                                   "WHERE id = ?1"));
    s.bind(1, id);
    MOR_ASSIGN(bool row, s.step());
    if (!row) return {};
    MOR_ASSIGN(std::string title, s.text(0));
    MOR_ASSIGN(std::string locator, s.text(1));
    view.label = has_content(title) ? title : preview_line(locator, 120);
    MOR_ASSIGN(view.kind, s.optional_text(2));
    MOR_ASSIGN(view.current_rev, s.optional_integer(3));
    MOR_ASSIGN(view.available, s.flag(4));
    MOR_ASSIGN(own_context, s.optional_text(5));
  } else {  // a context's own fields
    // Any type other than the three above lands here and is looked up as a context id.
    MOR_ASSIGN(auto s, conn.cached("SELECT title, rev, deleted_at IS NULL FROM contexts WHERE id = ?1"));
    s.bind(1, id);
    MOR_ASSIGN(bool row, s.step());
    if (!row) return {};
    MOR_ASSIGN(std::string title, s.text(0));
    view.label = "The context\u2019s own description: " + title;
    view.kind = "context";
    MOR_ASSIGN(view.current_rev, s.optional_integer(1));
    MOR_ASSIGN(view.available, s.flag(2));
    // A context is its own context, so source_states also fills in its title and archived flag.
    own_context = std::string(id);
  }
  return {};
}

}  // namespace

Result<SourceView> source_states(sql::Connection& conn, std::string_view source_type, std::string_view source_id,
                                 std::optional<int64_t> rev, const std::optional<std::string>& context_id) {
  SourceView view;
  view.source_type = std::string(source_type);
  view.source_id = std::string(source_id);
  view.rev = rev;
  view.label = "(gone)";
  std::optional<std::string> own_context;
  MOR_TRY(read_source(conn, source_type, source_id, view, own_context));
  // The context stored with the citation wins over the one the source has now, so moving a source
  // later does not change the context shown for an old citation.
  view.context_id = context_id ? context_id : own_context;
  if (view.context_id) {
    MOR_ASSIGN(auto s, conn.cached("SELECT title, archived_at IS NOT NULL FROM contexts WHERE id = ?1"));
    s.bind(1, *view.context_id);
    MOR_ASSIGN(bool row, s.step());
    // If the context row is missing, context_id is still reported, with no title and archived left
    // false.
    if (row) {
      MOR_ASSIGN(view.context_title, s.optional_text(0));
      MOR_ASSIGN(view.archived, s.flag(1));
    }
  }
  // Only note sources get a notebook_id. It is read without the join to explorations, so it does
  // not depend on the notebook's row being there.
  if (source_type == "exploration_note") {
    MOR_ASSIGN(auto s, conn.cached("SELECT exploration_id FROM exploration_notes WHERE id = ?1"));
    s.bind(1, source_id);
    MOR_ASSIGN(bool row, s.step());
    if (row) {
      MOR_ASSIGN(view.notebook_id, s.optional_text(0));
    }
  }
  return view;
}

Result<NoteProvenance> note_provenance(sql::Connection& conn, std::string_view note_id) {
  NoteProvenance p;
  p.note_id = std::string(note_id);
  {
    MOR_ASSIGN(auto s, conn.cached("SELECT title, body, generated_hash FROM exploration_notes WHERE id = ?1"));
    s.bind(1, note_id);
    MOR_ASSIGN(bool row, s.step());
    if (!row) return fail(not_found_named("note", note_id));
    MOR_ASSIGN(std::string title, s.text(0));
    MOR_ASSIGN(std::string body, s.text(1));
    MOR_ASSIGN(auto generated_hash, s.optional_text(2));
    // Title and body both go into the comparison, so editing either one can end the untouched
    // state.
    p.untouched = note_written_by(title, body, generated_hash) == WrittenBy::Generated;
  }
  struct Row {
    std::string type, id;
    std::optional<int64_t> rev;
    std::optional<std::string> context_id, generation_id;
  };
  // The citations are read to the end before source_states runs its own statements on the same
  // connection.
  std::vector<Row> rows;
  {
    MOR_ASSIGN(auto s, conn.cached(kSourcesSql));
    s.bind(1, note_id);
    for (;;) {
      MOR_ASSIGN(bool row, s.step());
      if (!row) break;
      Row r;
      MOR_ASSIGN(r.type, s.text(0));
      MOR_ASSIGN(r.id, s.text(1));
      MOR_ASSIGN(r.rev, s.optional_integer(2));
      MOR_ASSIGN(r.context_id, s.optional_text(3));
      MOR_ASSIGN(r.generation_id, s.optional_text(4));
      rows.push_back(std::move(r));
    }
  }
  std::set<std::pair<std::string, std::string>> seen;
  for (const Row& r : rows) {
    if (!p.generation_id && r.generation_id) p.generation_id = r.generation_id;
    // A source cited twice keeps its first citation: an entry cited at rev 2 and later at rev 5 is
    // listed once, with rev 2 and that row's context.
    if (!seen.emplace(r.type, r.id).second) continue;
    MOR_ASSIGN(SourceView view, source_states(conn, r.type, r.id, r.rev, r.context_id));
    p.sources.push_back(std::move(view));
  }
  return p;
}

// Runs the lookup on a reader connection, for callers that do not already hold one.
Result<NoteProvenance> note_provenance(const Vault& vault, std::string_view note_id) {
  return with_reader(*vault.shared, [&](sql::Connection& conn) { return note_provenance(conn, note_id); });
}

}  // namespace mor
