/*
 * Walks a thought and what hangs from it, then rebuilds that set in another context. The walk
 * notes for each thought which one it was reached from, and the copying turns those notes back
 * into parents and answer links through a map from old id to new. Copying passes over the items
 * twice, first for the thoughts and then for their notebook links, highlights and other links,
 * since a link may point at a thought later in the list. The items must stay in walk order,
 * because each copy looks up the copy of its parent or question.
 */
#include "core/services/thoughts/entry_subtree.h"

#include <unordered_set>

#include "core/base/ids.h"
#include "core/services/notebooks/notebook_thought_links.h"
#include "core/services/thoughts/insert_entry.h"
#include "core/services/thoughts/put_link.h"

namespace mor {

namespace {

// With INDEXED BY, SQLite refuses the statement if entries_by_parent is missing or cannot serve
// it, instead of falling back to another plan. The rid settles the order of children created at
// the same time.
Result<std::vector<Entry>> children_of(sql::Connection& conn, const Entry& e) {
  // Named, so that the ordering does not draw the planner to the whole context's time index.
  static const std::string sql = "SELECT " + std::string(kEntryColumns) +
                                 " FROM entries INDEXED BY entries_by_parent"
                                 " WHERE parent_id = ?1 AND context_id = ?2 AND deleted_at IS NULL"
                                 " ORDER BY created_at, rid";
  MOR_ASSIGN(auto stmt, conn.cached(sql));
  stmt.bind(1, e.id).bind(2, e.context_id);
  return entries_from_rows(stmt);
}

// The answer is the `from` end of an 'answers' link and the question its `to` end. The link and
// the answering thought must both be live, and the context test drops answers that stand in other
// contexts.
Result<std::vector<Entry>> answers_of(sql::Connection& conn, const Entry& e) {
  static const std::string sql =
      "SELECT " + std::string(kQualifiedEntryColumns) +
      " FROM links l JOIN entries e ON e.id = l.from_id"
      " WHERE l.from_type = 'entry' AND l.to_type = 'entry' AND l.to_id = ?1 AND l.relation = 'answers'"
      " AND l.deleted_at IS NULL AND e.deleted_at IS NULL AND e.context_id = ?2 ORDER BY e.created_at, e.rid";
  MOR_ASSIGN(auto stmt, conn.cached(sql));
  stmt.bind(1, e.id).bind(2, e.context_id);
  return entries_from_rows(stmt);
}

// The join leaves out deleted notebooks, so a copy is not filed in one. The ids are gathered in
// full before the caller adds any link for the copy.
Result<std::vector<std::string>> notebooks_of(sql::Connection& conn, const std::string& id) {
  MOR_ASSIGN(auto stmt, conn.cached("SELECT exploration_id FROM exploration_thought_links l JOIN explorations x "
                                    "ON x.id = l.exploration_id WHERE l.thought_id = ?1 AND l.deleted_at IS NULL "
                                    "AND x.deleted_at IS NULL"));
  stmt.bind(1, id);
  std::vector<std::string> out;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return out;
    MOR_ASSIGN(std::string notebook, stmt.text(0));
    out.push_back(std::move(notebook));
  }
}

// The copy's body is byte for byte the original's, so the offsets hold.
Status copy_highlights(WriteTx& tx, const std::string& from, const std::string& to) {
  // This read is still stepping while the loop inserts into the same table. The new rows carry the
  // copy's id, so the WHERE does not match them; `from` and `to` must therefore differ.
  MOR_ASSIGN(auto read, tx.conn.cached("SELECT start_offset, end_offset, quoted_text, color, resolved FROM highlights "
                                       "WHERE entry_id = ?1 AND deleted_at IS NULL ORDER BY rid"));
  read.bind(1, from);
  MOR_ASSIGN(auto insert, tx.conn.cached("INSERT INTO highlights(id, entry_id, start_offset, end_offset, quoted_text, "
                                         "color, resolved, created_at, updated_at, origin_kind, origin_identity) "
                                         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8, ?9, ?10)"));
  for (;;) {
    MOR_ASSIGN(bool row, read.step());
    if (!row) return {};
    MOR_ASSIGN(int64_t start, read.integer(0));
    MOR_ASSIGN(int64_t end, read.integer(1));
    MOR_ASSIGN(std::string quoted, read.text(2));
    MOR_ASSIGN(std::string color, read.text(3));
    MOR_ASSIGN(int64_t resolved, read.integer(4));
    // One prepared statement serves all the rows, and SQLite takes new bindings only after a
    // reset.
    insert.reset();
    insert.bind(1, new_uuid_v7()).bind(2, to).bind(3, start).bind(4, end).bind(5, quoted).bind(6, color);
    // The copied highlight is dated now (?8 fills both times) and credited to whoever makes the
    // move, while its resolved state comes from the original.
    insert.bind(7, resolved).bind(8, tx.now).bind(9, actor_kind_word(tx.actor.kind)).bind(10, tx.actor.identity);
    MOR_TRY(insert.run());
  }
}

struct CarriedLink {
  std::string from_type, from_id, to_type, to_id;
  Relation relation = Relation::Related;
  std::string note;
};

// The last condition keeps a link from a thought to itself from coming back twice, as UNION ALL
// does not remove repeats. The 'answers' links are not asked for, since move_entry_tree makes
// those from question_in_tree.
Result<std::vector<CarriedLink>> carried_links_of(sql::Connection& conn, const std::string& id) {
  // Two searches of the end indexes rather than one OR, which would scan every link.
  MOR_ASSIGN(auto stmt, conn.cached("SELECT from_type, from_id, to_type, to_id, relation, note FROM links"
                                    " WHERE deleted_at IS NULL AND from_type = 'entry' AND from_id = ?1"
                                    " AND relation IN ('related', 'cites')"
                                    " UNION ALL SELECT from_type, from_id, to_type, to_id, relation, note FROM links"
                                    " WHERE deleted_at IS NULL AND to_type = 'entry' AND to_id = ?1"
                                    " AND relation IN ('related', 'cites') AND NOT (from_type = 'entry' AND from_id = ?1)"));
  stmt.bind(1, id);
  std::vector<CarriedLink> out;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return out;
    CarriedLink l;
    MOR_ASSIGN(l.from_type, stmt.text(0));
    MOR_ASSIGN(l.from_id, stmt.text(1));
    MOR_ASSIGN(l.to_type, stmt.text(2));
    MOR_ASSIGN(l.to_id, stmt.text(3));
    MOR_ASSIGN(std::string relation, stmt.text(4));
    auto r = relation_from_word(relation);
    if (!r) return fail(sql::conversion_error(4, "unknown Relation: " + relation));
    l.relation = *r;
    MOR_ASSIGN(l.note, stmt.text(5));
    out.push_back(std::move(l));
  }
}

// An unknown word becomes an error that carry_links passes up, which ends the whole move.
Result<EntityType> carried_end_type(const std::string& word) {
  auto type = entity_type_from_word(word);
  if (!type) return fail(CoreError::invalid("unknown EntityType: " + word));
  return *type;
}

// One end of a carried link: a moved thought becomes its copy, anything else stays.
struct MappedEnd {
  EntityType type;
  std::string id;
  bool copied = false;
};

// Only thoughts are looked up, since the map holds thought ids alone. With copies {A: A2}, the
// thought A gives A2 with `copied` set, while a thought B outside the move gives B with it unset.
MappedEnd map_end(EntityType type, const std::string& id, const CopyMap& copies) {
  if (type == EntityType::Entry)
    if (auto it = copies.find(id); it != copies.end()) return {type, it->second, true};
  return {type, id, false};
}

// `id` must already be in `copies`: each link read here has `id` at one end, so at least one
// mapped end is then a copy.
Status carry_links(WriteTx& tx, const std::string& id, const CopyMap& copies) {
  MOR_ASSIGN(auto links, carried_links_of(tx.conn, id));
  for (const CarriedLink& l : links) {
    // A link between two moved thoughts is copied once, while its source is visited.
    const bool both_moved = l.from_type == "entry" && l.to_type == "entry" && copies.contains(l.from_id) &&
                            copies.contains(l.to_id);
    // With A linked to B and both moved, the link turns up on the visit to A and again on the
    // visit to B. On the second, from_id is A and id is B, so it is skipped.
    if (both_moved && l.from_id != id) continue;
    MOR_ASSIGN(EntityType from_type, carried_end_type(l.from_type));
    MOR_ASSIGN(EntityType to_type, carried_end_type(l.to_type));
    MappedEnd from = map_end(from_type, l.from_id, copies);
    MappedEnd to = map_end(to_type, l.to_id, copies);
    // The other end may have gone since the link was made: the copy goes without
    // that link rather than the whole move failing; the original keeps it.
    const MappedEnd& other = from.copied ? to : from;
    // If both ends are copies, `other` is a thought made by this same move and needs no look-up.
    if (!other.copied) {
      MOR_ASSIGN(bool live, link_end_is_live(tx.conn, other.type, other.id));
      if (!live) continue;
    }
    MOR_TRY(put_link(tx, from.type, from.id, to.type, to.id, l.relation, l.note));
  }
  return {};
}

}  // namespace

Result<std::vector<SubtreeItem>> load_entry_subtree(WriteTx& tx, const Entry& root, const EntryFilter& filter) {
  // The root carries neither a parent nor a question, so its copy stands at the top level of the
  // target even if the root sat beneath something.
  std::vector<SubtreeItem> items{{root, std::nullopt, std::nullopt}};
  std::unordered_set<std::string> visited{root.id};
  // The list is both result and queue. A root Q with child C and answer A gives Q, C, A, and what
  // hangs from C is added after A.
  for (size_t i = 0; i < items.size(); ++i) {
    // Copies: `items` grows below, which would leave a reference dangling.
    const Entry at = items[i].entry;
    MOR_ASSIGN(auto children, children_of(tx.conn, at));
    MOR_ASSIGN(auto answers, answers_of(tx.conn, at));
    auto take = [&](Entry e, bool answer) {
      if (!filter(e) || !visited.insert(e.id).second) return;
      SubtreeItem item{std::move(e), std::nullopt, std::nullopt};
      (answer ? item.question_in_tree : item.parent_in_tree) = at.id;
      items.push_back(std::move(item));
    };
    // Children are taken first, so a thought both beneath `at` and answering it is kept as a
    // child. Each item has at most one of the two fields set.
    for (Entry& child : children) take(std::move(child), false);
    for (Entry& answer : answers) take(std::move(answer), true);
  }
  return items;
}

Result<CopyMap> move_entry_tree(WriteTx& tx, const std::vector<SubtreeItem>& items, std::string_view to_context_id) {
  CopyMap copies;
  for (const SubtreeItem& item : items) {
    std::optional<std::string> parent;
    // The walk lists a thought before those reached from it, so its copy is in the map by now; in
    // another order at() would throw. The parent copy is in the target context, as insert_entry
    // demands.
    if (item.parent_in_tree) parent = copies.at(*item.parent_in_tree);
    MOR_ASSIGN(Entry copy, insert_entry(tx, to_context_id, parent, item.entry.kind, item.entry.body,
                                        item.entry.rationale));
    if (item.question_in_tree)
      MOR_TRY(put_link(tx, EntityType::Entry, copy.id, EntityType::Entry, copies.at(*item.question_in_tree),
                       Relation::Answers, ""));
    copies.emplace(item.entry.id, copy.id);
  }
  for (const SubtreeItem& item : items) {
    const std::string& copy = copies.at(item.entry.id);
    MOR_ASSIGN(auto notebooks, notebooks_of(tx.conn, item.entry.id));
    for (const std::string& notebook : notebooks) MOR_TRY(put_notebook_thought_link(tx, notebook, copy));
    MOR_TRY(copy_highlights(tx, item.entry.id, copy));
    MOR_TRY(carry_links(tx, item.entry.id, copies));
  }
  return copies;
}

}  // namespace mor
