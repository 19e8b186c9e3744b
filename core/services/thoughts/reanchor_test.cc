/*
 * Runs body edits through save_entry and reads the highlight back as one string, so offsets,
 * state, rev and quoted text are checked together. The first test resets the rows before each
 * case; the second carries its state from one edit to the next, so the order of its edits matters.
 */
#include <gtest/gtest.h>

#include "core/services/thoughts/save_entry.h"
#include "core/services/thoughts/thought_fixture.h"
#include "core/vault/write_tx.h"

namespace mor {
namespace {

using testing::must_exec;

// A thought "alpha beta" with a yellow highlight on "beta" at [6, 10), as an edit finds it.
class ReplacingHighlights : public testing::ThoughtTest {
 protected:
  // The base setup has to run first, since it inserts the context c1 that the thought belongs to.
  void SetUp() override {
    ThoughtTest::SetUp();
    must_exec(db(), R"(
      INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) VALUES ('t', 'c1', 'thought', 'alpha beta', 5, 5);
      INSERT INTO highlights(id, entry_id, start_offset, end_offset, quoted_text, color, created_at, updated_at)
        VALUES ('beta', 't', 6, 10, 'beta', 'yellow', 5, 5);
      INSERT INTO highlights(id, entry_id, start_offset, end_offset, quoted_text, color, created_at, updated_at, deleted_at)
        VALUES ('old', 't', 0, 5, 'alpha', 'green', 5, 5, 6);
    )");
  }
  // The thought is loaded in the same write that saves it, so each edit starts from the current
  // body and rev. A failed ASSERT leaves only this helper, and the calling test goes on.
  void edit(std::string body) {
    auto saved = write_tx(vault_, [&](WriteTx& tx) -> Result<Entry> {
      MOR_ASSIGN(Entry stored, get_entry(tx.conn, "t"));
      Entry changed = stored;
      changed.body = body;
      return save_entry(tx, stored, changed);
    });
    ASSERT_TRUE(saved) << saved.error().display();
  }
  // start-end, resolved or not, rev, the quoted text
  std::string beta() {
    return text("SELECT start_offset || '-' || end_offset || ' ' || iif(resolved, 'resolved', 'unresolved') || "
                "' rev ' || rev || ' ' || quoted_text FROM highlights WHERE id = 'beta'");
  }
};

TEST_F(ReplacingHighlights, AnEditKeepsShiftsOrFindsTheHighlightedText) {
  struct Case {
    std::string body;
    std::string after;
  };
  // The emoji is one character but two UTF-16 units, so with its space it moves the highlight by
  // 3, from 6-10 to 9-13. "beta alpha" is solved by the text search, and "alpha gamma" has nothing
  // to find.
  const Case cases[] = {
      {"x alpha beta", "8-12 resolved rev 2 beta"},
      {"alpha beta and more", "6-10 resolved rev 1 beta"},
      {"\U0001F600 alpha beta", "9-13 resolved rev 2 beta"},
      {"beta alpha", "0-4 resolved rev 2 beta"},
      {"alpha gamma", "6-10 unresolved rev 2 beta"},
      {"alpha beta beta", "6-10 resolved rev 1 beta"},
  };
  for (const auto& c : cases) {
    must_exec(db(), "UPDATE entries SET body = 'alpha beta' WHERE id = 't'");
    // Putting rev back to 1 lets each case tell one write (rev 2) from none (rev 1).
    must_exec(db(), "UPDATE highlights SET start_offset = 6, end_offset = 10, resolved = 1, rev = 1 WHERE id = 'beta'");
    edit(c.body);
    EXPECT_EQ(beta(), c.after) << c.body;
  }
  // The deleted highlight must sit still through every case; were it live, "x alpha beta" would
  // have moved it to 2-7.
  EXPECT_EQ(text("SELECT start_offset || '-' || end_offset || ' ' || rev FROM highlights WHERE id = 'old'"), "0-5 1");
}

// An unresolved highlight is searched for anew at each edit. The second and third edits give the
// placement already stored, so rev stays at 2 until the fourth finds a single match at 5.
TEST_F(ReplacingHighlights, AnUnresolvedHighlightWaitsForItsTextToOccurOnce) {
  edit("alpha gamma");
  EXPECT_EQ(beta(), "6-10 unresolved rev 2 beta");
  edit("ab");  // shorter than the quoted text: the offsets stay, beyond the text
  EXPECT_EQ(beta(), "6-10 unresolved rev 2 beta");
  edit("beta or beta");
  EXPECT_EQ(beta(), "6-10 unresolved rev 2 beta");
  edit("only beta");
  EXPECT_EQ(beta(), "5-9 resolved rev 3 beta");
  // Re-placing records nothing beyond the thought's own saves.
  EXPECT_EQ(trail(), "entry put 2, context put 3, entry put 3, context put 3, entry put 4, context put 3, "
                     "entry put 5, context put 3");
}

}  // namespace
}  // namespace mor
