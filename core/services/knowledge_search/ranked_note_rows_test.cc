/*
 * Compares the heap-drawn ranking with one SQL statement that ranks, joins and cuts snippets at
 * once. The fixture holds 240 nearly identical notes, some deleted, some in a deleted notebook or
 * one not filed in Knowledge. Both sides get the same bounds and callback and are rendered to
 * text, so ids, order and snippets are compared together. A second case covers a caller's open
 * transaction and a missing index table.
 */
#include "core/services/knowledge_search/ranked_note_rows.h"

#include <string>
#include <vector>

#include "core/services/knowledge_search/knowledge_fixture.h"
#include "core/testing/fixture_db.h"

namespace mor::testing {
namespace {

// The one statement that ranks, joins and cuts snippets over every match at
// once: the ranked rows must be the ones it gives, in its order.
constexpr std::string_view kOneStatement =
    "SELECT n.id, n.exploration_id, snippet(exploration_notes_fts, -1, '«', '»', '…', 16) "
    "FROM exploration_notes_fts JOIN exploration_notes n ON n.rid = exploration_notes_fts.rowid "
    "JOIN explorations x ON x.id = n.exploration_id AND x.deleted_at IS NULL AND x.destination = 'knowledge' "
    "WHERE exploration_notes_fts MATCH ?1 AND n.deleted_at IS NULL "
    "ORDER BY bm25(exploration_notes_fts, 4.0, 1.0), exploration_notes_fts.rowid LIMIT ?2";

class RankedNoteRows : public KnowledgeTest {
 protected:
  void SetUp() override {
    KnowledgeTest::SetUp();
    notebook("kept", "Harbour log");
    notebook("elsewhere", "Harbour drafts", false);
    notebook("gone", "Harbour old");
    // Many notes alike, so equal weights are common; some longer, some with the word in the title.
    for (int i = 0; i < 240; ++i) {
      const std::string n = std::to_string(i);
      // The test for 11 comes first, so note-0 and note-143, multiples of 13 as well, land in
      // "elsewhere".
      const std::string nb = i % 11 == 0 ? "elsewhere" : i % 13 == 0 ? "gone" : "kept";
      std::string body = "tide tables for the harbour";
      if (i % 3 == 0) body += " and salt marsh";
      if (i % 7 == 0) body += " with a second tide at dusk and more words after it";
      note("note-" + n, nb, i % 5 == 0 ? "Tide " + n : "Log " + n, body);
    }
    // All three notes are in "kept", so nothing but their own deletion time takes them out.
    must_exec(db(), "UPDATE exploration_notes SET deleted_at = 5 WHERE id IN ('note-4', 'note-8', 'note-200')");
    must_exec(db(), "UPDATE explorations SET deleted_at = 5 WHERE id = 'gone'");
  }

  std::string expected(const std::string& match, int64_t most_read, size_t most_taken, const TakeNoteRow& take) {
    auto stmt = db().prepare(kOneStatement);
    EXPECT_TRUE(stmt);
    // most_read can serve as the LIMIT because the statement has already left out deleted and
    // unfiled notes: its nth row is the nth note offered to the callback, refused or not.
    stmt->bind(1, match).bind(2, most_read);
    std::string out;
    size_t taken = 0;
    while (taken < most_taken && *stmt->step()) {
      const std::string note_id = *stmt->text(0), notebook_id = *stmt->text(1);
      if (!take(note_id, notebook_id)) continue;
      ++taken;
      out += note_id + " " + notebook_id + " " + *stmt->text(2) + "\n";
    }
    return out;
  }
  static std::string described(const std::vector<RankedNoteRow>& rows) {
    std::string out;
    for (const RankedNoteRow& r : rows) out += r.note_id + " " + r.notebook_id + " " + r.snippet + "\n";
    return out;
  }
};

TEST_F(RankedNoteRows, GiveTheRowsAndSnippetsOfOneStatementOverEveryMatch) {
  const TakeNoteRow all = [](const std::string&, const std::string&) { return true; };
  // Refuses by character code: '0' is 48, so ids ending in 0, 3, 6 or 9 are turned down.
  const TakeNoteRow some = [](const std::string& note_id, const std::string&) { return note_id.back() % 3 != 0; };
  const TakeNoteRow none = [](const std::string&, const std::string&) { return false; };
  struct Case {
    std::string match;
    int64_t most_read;
    size_t most_taken;
    const TakeNoteRow* take;
  };
  // The bounds are reached in turn: 12 read ends the list before 50 are taken, 3 taken ends it
  // long before 300 are read, and 300 with 500 is out of reach for 240 notes. "nowhere" matches
  // nothing and "none" refuses everything, so both must give an empty list and no error.
  const Case cases[] = {
      {R"("tide"*)", 300, 50, &all},          {R"("tide"*)", 300, 50, &some},
      {R"("tide"*)", 300, 500, &all},         {R"("tide"*)", 12, 50, &some},
      {R"("tide"*)", 300, 3, &all},           {R"("salt"*)", 300, 50, &all},
      {R"("dusk"* OR "marsh"*)", 300, 50, &some}, {R"("log" OR "tide"*)", 300, 50, &all},
      {R"("nowhere"*)", 300, 50, &all},       {R"("tide"*)", 300, 50, &none},
  };
  for (const Case& c : cases) {
    const std::string want = expected(c.match, c.most_read, c.most_taken, *c.take);
    auto got = ranked_note_rows(db(), c.match, c.most_read, c.most_taken, *c.take);
    ASSERT_TRUE(got) << got.error().display();
    EXPECT_EQ(described(*got), want) << c.match << " " << c.most_read << " " << c.most_taken;
    // The search began its own transaction here and must have ended it.
    EXPECT_FALSE(db().in_transaction());
  }
  // The common word finds enough rows that the table above tells order apart from luck.
  EXPECT_GT(expected(R"("tide"*)", 300, 500, all).size(), 150u * 20);
}

TEST_F(RankedNoteRows, RunInTheCallersTransactionAndFailWithABrokenIndex) {
  const TakeNoteRow all = [](const std::string&, const std::string&) { return true; };
  // The search has to use this transaction and leave it open, so that the COMMIT below still has
  // something to end.
  must_exec(db(), "BEGIN");
  auto inside = ranked_note_rows(db(), R"("salt"*)", 300, 50, all);
  ASSERT_TRUE(inside) << inside.error().display();
  EXPECT_EQ(described(*inside), expected(R"("salt"*)", 300, 50, all));
  EXPECT_TRUE(db().in_transaction());
  must_exec(db(), "COMMIT");
  // Without the index table the search must return an error, and the transaction it began for
  // itself must not stay open.
  must_exec(db(), "DROP TABLE exploration_notes_fts");
  EXPECT_FALSE(ranked_note_rows(db(), R"("salt"*)", 300, 50, all));
  EXPECT_FALSE(db().in_transaction());
}

}  // namespace
}  // namespace mor::testing
