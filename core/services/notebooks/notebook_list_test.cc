/*
 * Seeds a vault with notebooks whose titles, notes and links each probe one rule of
 * list_notebooks, then checks the answer's order, matching, counts and limit. The fixture's rows
 * go in through plain SQL, so ids and times are fixed and the expected strings can be exact. Most
 * checks go through listed(), which folds a result into one string of ids, so a wrong order fails
 * as plainly as a missing notebook. Tests that need more rows or a later clock add them on top of
 * the fixture.
 */
#include <gtest/gtest.h>

#include "core/services/notebooks/notebook_list.h"
#include "core/services/notebooks/notebook_test.h"

namespace mor {
namespace {

using testing::must_exec;

class ListingNotebooks : public testing::NotebookTest {
 protected:
  // The deleted x7 carries the latest time, 99, so it would head the list if deletion were
  // ignored. x8 and x9 share title and time, which leaves the id alone to order them. x6 has two
  // live links, one to a deleted thought, and a deleted link to e1.
  void SetUp() override {
    NotebookTest::SetUp();
    must_exec(db(), R"(
      INSERT INTO explorations(id, title, created_at, updated_at, destination) VALUES
        ('x1', 'Alpha 100% sure', 1, 10, 'knowledge'),
        ('x2', 'under_score', 1, 20, NULL),
        ('x3', 'back\slash', 1, 30, NULL),
        ('x4', 'ÉTÉ GARDEN', 1, 40, NULL),
        ('x5', 'Plain', 1, 50, NULL),
        ('x6', 'Linked', 1, 60, 'knowledge'),
        ('x8', 'Twin', 1, 70, NULL),
        ('x9', 'Twin', 1, 70, NULL);
      INSERT INTO explorations(id, title, created_at, updated_at, deleted_at)
        VALUES ('x7', 'Alpha deleted', 1, 99, 99);
      INSERT INTO exploration_notes(id, exploration_id, title, body, position, created_at, updated_at) VALUES
        ('n1', 'x1', 'First', '', 0, 1, 5),
        ('n5', 'x5', 'Hidden gem', 'secret body words', 0, 1, 5);
      INSERT INTO exploration_notes(id, exploration_id, title, position, created_at, updated_at, deleted_at)
        VALUES ('n5-gone', 'x5', 'Buried treasure', 1, 1, 45, 45);
      INSERT INTO exploration_thought_links(id, exploration_id, thought_id, created_at, updated_at) VALUES
        ('l1', 'x6', 'e2', 1, 1), ('l2', 'x6', 'e-del', 1, 1);
      INSERT INTO exploration_thought_links(id, exploration_id, thought_id, created_at, updated_at, deleted_at)
        VALUES ('l3', 'x6', 'e1', 1, 1, 2);
    )");
  }
  // The ids listed, in order, joined by spaces.
  std::string listed(const std::optional<std::string>& query,
                     const std::optional<std::string>& thought = std::nullopt) {
    auto items = list_notebooks(vault_, query, thought);
    // EXPECT rather than ASSERT, because ASSERT returns from the function and needs a void one;
    // after a failure the loop below runs over an empty list.
    EXPECT_TRUE(items) << items.error().display();
    std::string out;
    for (const NotebookListItem& item : items.value_or(std::vector<NotebookListItem>{}))
      out += (out.empty() ? "" : " ") + item.id;
    return out;
  }
};

TEST_F(ListingNotebooks, AQueryMatchesTitlesLiveNoteTitlesAndLinkedLiveThoughtsLiterally) {
  const std::string every = "x9 x8 x6 x5 x4 x3 x2 x1";  // equal times: the greater id first
  struct Case {
    std::optional<std::string> query;
    std::string listed;
  };
  // The single-character queries prove the escaping: an unescaped "%" would match every notebook,
  // where the literal one finds only "Alpha 100% sure".
  const Case cases[] = {
      {std::nullopt, every},
      {"", every},
      {"  \t ", every},
      {"%", "x1"},
      {"_", "x2"},
      {"\\", "x3"},
      {"100%", "x1"},
      {"r_s", "x2"},
      {"k\\s", "x3"},
      {"ALPHA", "x1"},        // ASCII letters fold
      {"garden", "x4"},
      {"été", ""},            // other letters do not
      {"ÉTÉ", "x4"},
      {" Plain  ", "x5"},     // trimmed
      {"hidden", "x5"},       // a live note's title
      {"buried", ""},         // a deleted note's title
      {"secret", ""},         // a note's text
      {"second", "x6"},       // a linked live thought
      {"drift", ""},          // an unlinked thought
      {"deleted thought", ""},  // a linked deleted thought
      {"deleted", ""},        // a deleted notebook's title
  };
  for (const Case& c : cases) EXPECT_EQ(listed(c.query), c.listed) << c.query.value_or("(none)");
}

TEST_F(ListingNotebooks, ItemsCountLiveNotesAndLinksAndMarkTheAskedThought) {
  auto items = list_notebooks(vault_, std::nullopt, "e2");
  ASSERT_TRUE(items) << items.error().display();
  // Each row reads id:notes/thoughts@updated_at, then the flags that are set.
  std::string rows;
  for (const NotebookListItem& i : *items)
    rows += i.id + ":" + std::to_string(i.notes) + "/" + std::to_string(i.thoughts) + "@" +
            std::to_string(i.updated_at) + (i.linked ? " linked" : "") + (i.in_knowledge ? " knowledge" : "") + "; ";
  // x6 counts 2 thoughts because the link to the deleted e-del is itself live, while the deleted
  // link to e1 is left out. x5 counts 1 note and stays at 50, since its deleted note's 45 is
  // earlier.
  EXPECT_EQ(rows,
            "x9:0/0@70; x8:0/0@70; x6:0/2@60 linked knowledge; x5:1/0@50; x4:0/0@40; x3:0/0@30; x2:0/0@20; "
            "x1:1/0@10 knowledge; ");
  auto unasked = list_notebooks(vault_, std::nullopt, std::nullopt);
  ASSERT_TRUE(unasked);
  for (const NotebookListItem& i : *unasked) EXPECT_FALSE(i.linked) << i.id;
}

TEST_F(ListingNotebooks, AJustDeletedNoteMovesItsNotebookFirst) {
  // The clock has to be set before the delete, which takes its time from it; 1000 is later than
  // every time in the fixture.
  at(1000);
  ASSERT_TRUE(delete_note(vault_, "n1"));
  EXPECT_EQ(listed(std::nullopt), "x1 x9 x8 x6 x5 x4 x3 x2");
  auto items = list_notebooks(vault_, "alpha", std::nullopt);
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 1u);
  EXPECT_EQ((*items)[0].notes, 0);
  EXPECT_EQ((*items)[0].updated_at, 1000);
}

TEST_F(ListingNotebooks, TheListStopsAtOneHundred) {
  // The new times run from 1001 to 1120, all above the fixture's, so the newest hundred are m120
  // down to m021 and no fixture notebook gets in.
  must_exec(db(), R"(
    WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 120)
    INSERT INTO explorations(id, title, created_at, updated_at) SELECT printf('m%03d', i), 'Many', 1, 1000 + i FROM k;
  )");
  auto items = list_notebooks(vault_, std::nullopt, std::nullopt);
  ASSERT_TRUE(items) << items.error().display();
  ASSERT_EQ(items->size(), 100u);
  EXPECT_EQ(items->front().id, "m120");
  EXPECT_EQ(items->back().id, "m021");
}

}  // namespace
}  // namespace mor
