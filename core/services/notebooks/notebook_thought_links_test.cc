/*
 * Drives linking and unlinking of thoughts through a notebook and compares what each step leaves
 * in the link table, the change log and the collected batches. The fixture creates one blank
 * notebook before a test starts, and at() sets the time that the next writes stamp. The tests lean
 * on one rule: a notebook and a thought share a single row whose rev rises by one with each real
 * change, so the row, the log and the number of batches have to agree.
 */
#include <gtest/gtest.h>

#include "core/services/notebooks/notebook_test.h"

namespace mor {
namespace {

using testing::must_exec;
using testing::refusal;

class LinkingThoughts : public testing::NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    notebook_ = blank_notebook();
  }
  // Packs the link into "id created_at updated_at rev deleted_at", with 'live' for a null
  // deleted_at, so one comparison covers the whole state. The query filters by thought alone,
  // which is enough while a test links it to one notebook.
  std::string link_row(std::string_view thought) {
    return text("SELECT id || ' ' || created_at || ' ' || updated_at || ' ' || rev || ' ' || "
                "coalesce(deleted_at, 'live') FROM exploration_thought_links WHERE thought_id = '" +
                std::string(thought) + "'");
  }
  // The inner SELECT puts the changes in seq order before they are joined, giving text such as
  // "put 1, delete 2".
  std::string link_changes() {
    return text("SELECT group_concat(op || ' ' || rev, ', ') FROM "
                "(SELECT * FROM change_log WHERE entity_type = 'exploration_link' ORDER BY seq)");
  }
  std::string notebook_;
};

TEST_F(LinkingThoughts, APairKeepsOneRowThroughLinkUnlinkAndLinkAgain) {
  at(60'000);
  ASSERT_TRUE(link_notebook_thought(vault_, notebook_, "e1"));
  const std::string link_id = text("SELECT id FROM exploration_thought_links");
  EXPECT_EQ(link_row("e1"), link_id + " 60000 60000 1 live");
  at(61'000);
  ASSERT_TRUE(unlink_notebook_thought(vault_, notebook_, "e1"));
  // Unlinking keeps the row: deleted_at and updated_at both take 61000, created_at stays 60000 and
  // rev goes from 1 to 2.
  EXPECT_EQ(link_row("e1"), link_id + " 60000 61000 2 61000");
  EXPECT_TRUE(get_notebook(vault_, notebook_)->thoughts.empty());
  at(62'000);
  ASSERT_TRUE(link_notebook_thought(vault_, notebook_, "e1"));
  // Linking again clears deleted_at on the same row and counts on to rev 3 instead of starting
  // over at 1.
  EXPECT_EQ(link_row("e1"), link_id + " 60000 62000 3 live");
  EXPECT_EQ(link_changes(), "put 1, delete 2, put 3");
  EXPECT_EQ(count("SELECT count(*) FROM exploration_thought_links"), 1);

  // The detail keeps the first time the pair was linked.
  auto detail = get_notebook(vault_, notebook_);
  ASSERT_TRUE(detail) << detail.error().display();
  ASSERT_EQ(detail->thoughts.size(), 1u);
  EXPECT_EQ(detail->thoughts[0].linked_at, 60'000);

  ASSERT_EQ(batches_.size(), 4u);  // the creation and three link writes
  EXPECT_EQ(batches_[1].events.at(0).entity, ChangeEntity::ExplorationLink);
  EXPECT_EQ(batches_[2].events.at(0).op, ChangeOp::Deleted);
  EXPECT_EQ(batches_[3].events.at(0).id, link_id);
}

TEST_F(LinkingThoughts, LinkingALinkedPairWritesNothing) {
  ASSERT_TRUE(link_notebook_thought(vault_, notebook_, "e1"));
  const std::string row = link_row("e1");
  const size_t batches = batches_.size();
  // The clock moves on so that a needless write would show up as a changed updated_at.
  at(70'000);
  ASSERT_TRUE(link_notebook_thought(vault_, notebook_, "e1"));
  EXPECT_EQ(link_row("e1"), row);
  EXPECT_EQ(link_changes(), "put 1");
  EXPECT_EQ(batches_.size(), batches);
}

TEST_F(LinkingThoughts, TheLinkerIsItsOrigin) {
  ASSERT_TRUE(link_notebook_thought(assistant(), notebook_, "e2"));
  EXPECT_EQ(text("SELECT origin_kind || ':' || origin_identity FROM exploration_thought_links"), "assistant:Quillmate");
  // Reviving keeps the first linker.
  ASSERT_TRUE(unlink_notebook_thought(vault_, notebook_, "e2"));
  ASSERT_TRUE(link_notebook_thought(vault_, notebook_, "e2"));
  EXPECT_EQ(text("SELECT origin_kind || ':' || origin_identity FROM exploration_thought_links"), "assistant:Quillmate");
  // LIMIT 1 picks the assistant's own link; the later unlink and relink were made through vault_.
  EXPECT_EQ(text("SELECT actor_kind FROM change_log WHERE entity_type = 'exploration_link' ORDER BY seq LIMIT 1"),
            "assistant");
}

TEST_F(LinkingThoughts, OnlyLiveThoughtsAreLinked) {
  const std::string log = change_log();
  struct Case {
    std::string thought;
    std::string refused;
  };
  const Case cases[] = {
      {"nope", "not found: entry nope"},
      {"e-del", "not found: entry e-del"},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(link_notebook_thought(vault_, notebook_, c.thought)), c.refused);
  EXPECT_EQ(count("SELECT count(*) FROM exploration_thought_links"), 0);
  // A refusal must leave the log alone as well as the table.
  EXPECT_EQ(change_log(), log);
}

TEST_F(LinkingThoughts, AnUnlinkedThoughtCannotBeUnlinked) {
  const std::string refused = "not found: that thought is not linked to this notebook";
  EXPECT_EQ(refusal(unlink_notebook_thought(vault_, notebook_, "e1")), refused);  // never linked
  ASSERT_TRUE(link_notebook_thought(vault_, notebook_, "e1"));
  ASSERT_TRUE(unlink_notebook_thought(vault_, notebook_, "e1"));
  EXPECT_EQ(refusal(unlink_notebook_thought(vault_, notebook_, "e1")), refused);  // already unlinked
  EXPECT_EQ(link_changes(), "put 1, delete 2");
}

TEST_F(LinkingThoughts, TheLinkOfADeletedThoughtCanStillBeRemoved) {
  ASSERT_TRUE(link_notebook_thought(vault_, notebook_, "e2"));
  // The entry is marked deleted by plain SQL, which leaves its link live: the detail still lists
  // the thought, flagged as deleted, until it is unlinked.
  must_exec(db(), "UPDATE entries SET deleted_at = 99 WHERE id = 'e2'");
  EXPECT_TRUE(get_notebook(vault_, notebook_)->thoughts.at(0).deleted);
  ASSERT_TRUE(unlink_notebook_thought(vault_, notebook_, "e2"));
  EXPECT_TRUE(get_notebook(vault_, notebook_)->thoughts.empty());
  EXPECT_EQ(link_changes(), "put 1, delete 2");
}

}  // namespace
}  // namespace mor
