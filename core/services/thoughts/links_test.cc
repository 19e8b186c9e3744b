/*
 * Tests how links get their ids, how put_link adds, keeps, revives and refuses them, and how
 * insert_entry records a new thought. PuttingLinks seeds one context with two live thoughts and a
 * deleted one, and InsertingThoughts builds on the same rows. Writes go through write_tx, and the
 * tests then read the tables, the change log and batches_ to see what was recorded. Another test
 * compares the two ways of making a thought's link end, field by field.
 */
#include <gtest/gtest.h>

#include "core/services/thoughts/insert_entry.h"
#include "core/services/thoughts/links_read.h"
#include "core/records/link_id.h"
#include "core/services/thoughts/put_link.h"
#include "core/testing/vault_test.h"
#include "core/vault/write_tx.h"

namespace mor {
namespace {

using testing::must_exec;

TEST(LinkIds, AreNameBasedInTheFixedNamespace) {
  // Reference values: the version-5 UUIDs of the two keys in 6f1d5e0a-7b7c-4a0e-9d11-4a6a3d2f9b01.
  EXPECT_EQ(link_id(EntityType::Entry, "a", Relation::Related, EntityType::Context, "b"),
            "53af8ae7-5e11-5c6a-8ab2-00be2c55f1d0");
  // Swapping the two ends gives another id, so a link's direction is part of its identity.
  EXPECT_EQ(link_id(EntityType::Context, "b", Relation::Related, EntityType::Entry, "a"),
            "7db49742-9b44-536e-a4e5-4d1902af6f50");
  // The relation counts too: the same two ends can hold one link for each relation.
  EXPECT_NE(link_id(EntityType::Entry, "a", Relation::Cites, EntityType::Context, "b"),
            link_id(EntityType::Entry, "a", Relation::Related, EntityType::Context, "b"));
}

class PuttingLinks : public testing::VaultTest {
 protected:
  void SetUp() override {
    VaultTest::SetUp();
    // 'e-gone' has its row but carries a deletion time, so tests can tell a deleted end from an id
    // that never existed.
    must_exec(db(), R"(
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('c1', 'Plan', 1, 1, 1);
      INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) VALUES
        ('e1', 'c1', 'thought', 'one', 1, 1), ('e2', 'c1', 'question', 'two?', 1, 1);
      INSERT INTO entries(id, context_id, kind, body, created_at, updated_at, deleted_at)
        VALUES ('e-gone', 'c1', 'thought', 'gone', 1, 1, 2);
    )");
  }
  // Each call runs in its own transaction, so a refused put cannot affect the next one.
  Result<Link> put(EntityType from, std::string from_id, EntityType to, std::string to_id, Relation r,
                   std::string note) {
    return write_tx(vault_, [&](WriteTx& tx) { return put_link(tx, from, from_id, to, to_id, r, note); });
  }
};

// Takes one link through three puts: new, already live, and deleted then put again.
TEST_F(PuttingLinks, AddingAgainKeepsTheLiveLinkAndRevivingReplacesTheNote) {
  auto first = put(EntityType::Entry, "e1", EntityType::Entry, "e2", Relation::Answers, "first");
  ASSERT_TRUE(first) << first.error().display();
  // The id follows from the ends and the relation, which is how a later put finds the same row.
  EXPECT_EQ(first->id, link_id(EntityType::Entry, "e1", Relation::Answers, EntityType::Entry, "e2"));
  EXPECT_EQ(first->note, "first");
  EXPECT_EQ(first->created_at, kNow);
  EXPECT_EQ(first->relation, Relation::Answers);

  // The link is still live, so the new note is ignored and the stored link comes back.
  auto again = put(EntityType::Entry, "e1", EntityType::Entry, "e2", Relation::Answers, "second");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->note, "first");
  // Still one log row and one batch after two puts: the repeated put recorded no change.
  EXPECT_EQ(count("SELECT count(*) FROM change_log"), 1);
  EXPECT_EQ(batches_.size(), 1u);

  // Marks the link deleted at rev 2 directly in SQL, without adding a log row.
  must_exec(db(), "UPDATE links SET deleted_at = 7, rev = 2");
  // Moves the clock on so that a kept created_at can be told from a fresh updated_at.
  vault_.shared->clock_override = kNow + 10;
  auto revived = put(EntityType::Entry, "e1", EntityType::Entry, "e2", Relation::Answers, "");
  ASSERT_TRUE(revived) << revived.error().display();
  EXPECT_EQ(revived->id, first->id);
  // Reviving takes the new note even when it is empty; "first" does not survive.
  EXPECT_EQ(revived->note, "");
  EXPECT_EQ(revived->created_at, kNow);
  // The deletion mark is cleared and rev goes from 2 to 3, while updated_at takes the later clock.
  EXPECT_EQ(text("SELECT ifnull(deleted_at, 'live') || ' ' || rev || ' ' || updated_at FROM links"),
            "live 3 " + std::to_string(kNow + 10));
  EXPECT_EQ(text("SELECT entity_type || ' ' || op || ' ' || rev FROM change_log ORDER BY seq DESC LIMIT 1"),
            "link put 3");
}

// A page's own thoughts give their link ends without a lookup; each must be the end the lookup gives.
TEST_F(PuttingLinks, AThoughtAlreadyReadMakesTheEndItsLookupWould) {
  // Bodies that strain the label: leading blank lines and indentation, 150 characters against the
  // 100 limit, a tab and newline in front, and a CRLF inside.
  must_exec(db(), R"(
    INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) VALUES
      ('e-lines', 'c1', 'decision', '

   first real line
second', 1, 1),
      ('e-long', 'c1', 'insight', printf('%.150c', 'w'), 1, 1),
      ('e-tab', 'c1', 'fact', char(9) || char(10) || 'tabbed', 1, 1),
      ('e-crlf', 'c1', 'action', 'carriage' || char(13) || char(10) || 'return', 1, 1);
  )");
  for (const char* id : {"e1", "e2", "e-lines", "e-long", "e-tab", "e-crlf"}) {
    auto thought = get_entry(db(), id);
    ASSERT_TRUE(thought) << id;
    // A fresh cache for each thought makes the lookup read the database.
    LinkEndCache cache;
    auto looked_up = lookup_link_end(cache, db(), EntityType::Entry, id);
    // The first test is for a failed query, the second for a thought that was not found.
    ASSERT_TRUE(looked_up && *looked_up) << id;
    const LinkEnd made = thought_link_end(*thought);
    const LinkEnd& read = **looked_up;
    EXPECT_EQ(made.entity_type, read.entity_type) << id;
    EXPECT_EQ(made.id, read.id) << id;
    EXPECT_EQ(made.label, read.label) << id;
    EXPECT_EQ(made.context_id, read.context_id) << id;
    EXPECT_EQ(made.kind, read.kind) << id;
  }
}

TEST_F(PuttingLinks, EndsMustBeLiveThingsAndNeverTheSameOne) {
  struct Case {
    EntityType from;
    std::string from_id;
    EntityType to;
    std::string to_id;
    ErrorKind kind;
    std::string text;
  };
  // The second case has two bad ends and names e-gone, so the from end is checked first. The last
  // two show that notebooks and their notes are refused as ends on either side.
  const Case cases[] = {
      {EntityType::Entry, "e1", EntityType::Entry, "e1", ErrorKind::Invalid, "cannot link something to itself"},
      {EntityType::Entry, "e-gone", EntityType::Entry, "nope", ErrorKind::NotFound, "entry e-gone"},
      {EntityType::Entry, "e1", EntityType::Capture, "nope", ErrorKind::NotFound, "capture nope"},
      {EntityType::Entry, "e1", EntityType::Exploration, "n1", ErrorKind::NotFound, "exploration n1"},
      {EntityType::ExplorationNote, "x", EntityType::Entry, "e1", ErrorKind::NotFound, "exploration_note x"},
  };
  for (const auto& c : cases) {
    auto refused = put(c.from, c.from_id, c.to, c.to_id, Relation::Related, "");
    ASSERT_FALSE(refused) << c.text;
    EXPECT_EQ(refused.error().kind(), c.kind);
    EXPECT_EQ(refused.error().text(), c.text);
  }
  // A thought may link to its own context. The count of one also proves that the refused puts left
  // no rows.
  EXPECT_TRUE(put(EntityType::Entry, "e1", EntityType::Context, "c1", Relation::Related, ""));
  EXPECT_EQ(count("SELECT count(*) FROM links"), 1);
}

class InsertingThoughts : public PuttingLinks {
 protected:
  // Takes the vault as a parameter so that a test can write as the assistant or as the user.
  Result<Entry> insert(const Vault& vault, std::string context_id, std::optional<std::string> parent,
                       std::string body) {
    return write_tx(vault, [&](WriteTx& tx) {
      return insert_entry(tx, context_id, parent, EntryKind::Question, body, "why");
    });
  }
};

TEST_F(InsertingThoughts, ATraceForTheThoughtAndTheTouchedContext) {
  // The spaces around the body are there to show that it is stored untrimmed.
  auto made = insert(assistant(), "c1", "e1", "  what next?  ");
  ASSERT_TRUE(made) << made.error().display();
  EXPECT_EQ(made->body, "  what next?  ");
  EXPECT_EQ(made->parent_id, "e1");
  EXPECT_EQ(made->rev, 1);
  EXPECT_EQ(made->origin.kind, ActorKind::Assistant);
  // The thought is logged first, then its context, both from one insert.
  EXPECT_EQ(text("SELECT group_concat(entity_type || ' ' || op || ' ' || rev, ', ') FROM "
                 "(SELECT * FROM change_log ORDER BY seq)"),
            "entry put 1, context put 1");
  EXPECT_EQ(count("SELECT count(*) FROM revisions WHERE entity_id = '" + made->id + "'"), 1);
  // Only the user's own writes move a context up by activity.
  EXPECT_EQ(text("SELECT last_active_at || ' ' || updated_at FROM contexts WHERE id = 'c1'"),
            "1 " + std::to_string(kNow));
}

// Each case also breaks a rule or names a thing that a later check would refuse, so the messages
// show which check runs first.
TEST_F(InsertingThoughts, RefusalsComeInOrder) {
  must_exec(db(), R"(
    INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('c2', 'Other', 1, 1, 1);
    INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) VALUES ('e-other', 'c2', 'thought', 'x', 1, 1);
    INSERT INTO entries(id, context_id, kind, body, created_at, updated_at, moved_to, moved_at)
      VALUES ('e-moved', 'c1', 'thought', 'x', 1, 1, 'c2', 3);
  )");
  struct Case {
    std::string context_id;
    std::optional<std::string> parent;
    std::string body;
    std::string text;
  };
  // The first two cases share an unknown context: blank text, here including a no-break space, is
  // refused before the context is looked up. An empty parent id counts as a missing thought, not
  // as no parent.
  const Case cases[] = {
      {"nowhere", std::nullopt, " \t\u00a0", "an entry needs some text"},
      {"nowhere", std::nullopt, "x", "context nowhere"},
      {"c1", "", "x", "the thought you are adding beneath no longer exists"},
      {"c1", "e-gone", "x", "the thought you are adding beneath no longer exists"},
      {"c1", "e-other", "x", "a thought can only be added beneath a thought in the same context"},
      {"c1", "e-moved", "x", "the thought you are adding beneath was moved to another context; restore it here first"},
  };
  for (const auto& c : cases) {
    auto refused = insert(vault_, c.context_id, c.parent, c.body);
    ASSERT_FALSE(refused) << c.text;
    EXPECT_EQ(refused.error().text(), c.text);
  }
  // No refused insert reached the change log.
  EXPECT_EQ(count("SELECT count(*) FROM change_log"), 0);
}

}  // namespace
}  // namespace mor
