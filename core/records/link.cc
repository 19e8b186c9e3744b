/*
 * Reads links from rows and maps relations to words and back. Both ends go through one helper, and
 * nothing here looks up the things they name, so a link whose end is gone still reads well.
 */
#include "core/records/link.h"

#include "core/base/words.h"
#include "core/records/row_readers.h"

namespace mor {

namespace {

// Kept in the order of Relation. The words are part of the text link_id hashes, so rewording one
// changes the ids computed for such links.
constexpr std::string_view kRelationWords[] = {"related",    "derived_from", "answers",
                                               "supersedes", "evolved_from", "cites"};

// `col` goes into the error too, telling the from end (1) from the to end (3).
Result<EntityType> end_type(const sql::Statement& row, int col) {
  MOR_ASSIGN(std::string word, row.text(col));
  auto type = entity_type_from_word(word);
  if (!type) return fail(sql::conversion_error(col, "unknown EntityType: " + word));
  return *type;
}

}  // namespace

std::string_view relation_word(Relation relation) { return enum_word(kRelationWords, relation); }
std::optional<Relation> relation_from_word(std::string_view word) {
  return enum_from_word<Relation>(kRelationWords, word);
}

Result<Link> link_from_row(const sql::Statement& row) {
  Link l;
  MOR_ASSIGN(l.id, row.text(0));
  MOR_ASSIGN(l.from_type, end_type(row, 1));
  MOR_ASSIGN(l.from_id, row.text(2));
  MOR_ASSIGN(l.to_type, end_type(row, 3));
  MOR_ASSIGN(l.to_id, row.text(4));
  MOR_ASSIGN(std::string relation, row.text(5));
  auto r = relation_from_word(relation);
  if (!r) return fail(sql::conversion_error(5, "unknown Relation: " + relation));
  l.relation = *r;
  MOR_ASSIGN(l.note, row.text(6));
  MOR_ASSIGN(l.created_at, row.integer(7));
  MOR_ASSIGN(l.origin, actor_from_row(row, 8));
  return l;
}

Result<std::vector<Link>> links_from_rows(sql::Statement& stmt) {
  std::vector<Link> links;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    // The end of the rows is the normal way out; a failed step or a bad row returns the error
    // without the links read so far.
    if (!row) break;
    MOR_ASSIGN(Link link, link_from_row(stmt));
    links.push_back(std::move(link));
  }
  return links;
}

}  // namespace mor
