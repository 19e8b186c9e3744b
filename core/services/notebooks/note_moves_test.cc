#include <gtest/gtest.h>

#include "core/services/notebooks/notebook_test.h"

namespace mor {
namespace {

using testing::must_exec;
using testing::refusal;

// One move or delete on the fixture tree, and what it must leave:
//   a b c d e            the top level, positions 0..4
//   b: b1 b2 b3          inside b
//   b1: g                inside b1
//   b2: k1 k2 k3         inside b2
// plus a note y1 of another notebook and z1 of a deleted one.
struct TreeEdit {
  std::string name;
  std::string id;  // the note moved or deleted
  bool remove = false;
  std::optional<std::string> parent;  // of a move
  int64_t index = 0;
  std::string changed;  // every row that differs afterwards, in row order, as "id parent position rev"
  std::string log;      // the change records written, in order
  std::string refused;  // the refusal, or empty
};

class EditingTheNoteTree : public testing::NotebookTest, public ::testing::WithParamInterface<TreeEdit> {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    must_exec(db(), R"(
      INSERT INTO explorations(id, title, created_at, updated_at) VALUES ('x', 'Tree', 1, 1), ('y', 'Other', 1, 1);
      INSERT INTO explorations(id, title, created_at, updated_at, deleted_at) VALUES ('z', 'Gone', 1, 1, 2);
      INSERT INTO exploration_notes(id, exploration_id, parent_id, position, created_at, updated_at) VALUES
        ('a', 'x', NULL, 0, 1, 1), ('b', 'x', NULL, 1, 1, 1), ('c', 'x', NULL, 2, 1, 1),
        ('d', 'x', NULL, 3, 1, 1), ('e', 'x', NULL, 4, 1, 1),
        ('b1', 'x', 'b', 0, 1, 1), ('b2', 'x', 'b', 1, 1, 1), ('b3', 'x', 'b', 2, 1, 1),
        ('g', 'x', 'b1', 0, 1, 1),
        ('k1', 'x', 'b2', 0, 1, 1), ('k2', 'x', 'b2', 1, 1, 1), ('k3', 'x', 'b2', 2, 1, 1),
        ('y1', 'y', NULL, 0, 1, 1), ('z1', 'z', NULL, 0, 1, 1);
      INSERT INTO exploration_notes(id, exploration_id, parent_id, position, created_at, updated_at, deleted_at)
        VALUES ('k-gone', 'x', 'b2', 3, 1, 1, 1);
    )");
    at(9000);
  }
  std::string changed() {
    return text("SELECT coalesce(group_concat(id || ' ' || coalesce(parent_id, '-') || ' ' || position || ' ' || rev"
                " || CASE WHEN deleted_at IS NULL THEN '' ELSE ' deleted' END, ', '), '') FROM "
                "(SELECT * FROM exploration_notes WHERE rev > 1 OR deleted_at = 9000 ORDER BY rid)");
  }
  std::string log() {
    return text("SELECT coalesce(group_concat(op || ' ' || entity_id || ' ' || rev, ', '), '') FROM "
                "(SELECT * FROM change_log ORDER BY seq)");
  }
};

TEST_P(EditingTheNoteTree, LeavesTheTreeAsPlanned) {
  const TreeEdit& edit = GetParam();
  const int64_t rows = written_rows();
  const std::string before = text("SELECT group_concat(id || parent_id || position || updated_at) FROM exploration_notes");
  size_t live_listed = 0;
  std::string outcome;
  if (edit.remove) {
    outcome = refusal(delete_note(vault_, edit.id));
  } else {
    auto moved = move_note(vault_, edit.id, edit.parent, edit.index);
    outcome = refusal(moved);
    if (moved) live_listed = moved->size();
  }
  EXPECT_EQ(changed(), edit.changed);
  EXPECT_EQ(log(), edit.log);
  if (!edit.refused.empty()) {
    EXPECT_EQ(outcome, edit.refused);
    EXPECT_EQ(written_rows(), rows);
    EXPECT_EQ(text("SELECT group_concat(id || parent_id || position || updated_at) FROM exploration_notes"), before);
    EXPECT_TRUE(batches_.empty());
    return;
  }
  EXPECT_EQ(outcome, "succeeded");
  if (!edit.remove) {
    EXPECT_EQ(live_listed, 12u);  // the reply holds every live note of the notebook
  } else {
    // The note's text is kept as a revision before it goes.
    EXPECT_EQ(count("SELECT count(*) FROM exploration_note_revisions WHERE note_id = '" + edit.id + "'"), 1);
  }
  // Every row written has the time of the write.
  EXPECT_EQ(count("SELECT count(*) FROM exploration_notes WHERE rev > 1 AND updated_at <> 9000"), 0);
}

const TreeEdit kTreeEdits[] = {
    {"ANegativeIndexPutsTheNoteFirst", "e", false, std::nullopt, -3,
     "a - 1 2, b - 2 2, c - 3 2, d - 4 2, e - 0 2", "put e 2, put a 2, put b 2, put c 2, put d 2"},
    {"AnIndexPastTheEndPutsItLast", "a", false, std::nullopt, 10'000,
     "a - 4 2, b - 0 2, c - 1 2, d - 2 2, e - 3 2", "put b 2, put c 2, put d 2, put e 2, put a 2"},
    {"OnePlaceUpRewritesOnlyTheTwoNotesThatSwap", "d", false, std::nullopt, 2, "c - 3 2, d - 2 2",
     "put d 2, put c 2"},
    {"TheSamePlaceWritesNothing", "b", false, std::nullopt, 1, "", ""},
    {"ASubtreeMovesWhole", "b", false, "e", 0, "b e 0 2", "put b 2"},
    {"InsideAnotherLevelTheLevelIsRenumbered", "k3", false, "b", 0, "b1 b 1 2, b2 b 2 2, b3 b 3 2, k3 b 0 2",
     "put k3 2, put b1 2, put b2 2, put b3 2"},
    {"ADeleteLiftsTheChildrenIntoItsPlaceInOrder", "b2", true, std::nullopt, 0,
     "b2 b 1 2 deleted, b3 b 4 2, k1 b 1 2, k2 b 2 2, k3 b 3 2",
     "put k1 2, put k2 2, put k3 2, put b3 2, delete b2 2"},
    {"ADeleteWithoutChildrenWritesOnlyTheNote", "e", true, std::nullopt, 0, "e - 4 2 deleted", "delete e 2"},
    {"UnderItsOwnGrandchildIsRefused", "b", false, "g", 0, "", "", "invalid input: a note cannot be moved inside itself"},
    {"UnderItselfIsRefused", "b", false, "b", 0, "", "", "invalid input: a note cannot be moved inside itself"},
    {"UnderANoteOfAnotherNotebookIsRefused", "a", false, "y1", 0, "", "",
     "invalid input: a note stays in its own notebook"},
    {"UnderAMissingNoteIsRefused", "a", false, "nope", 0, "", "", "not found: note nope"},
    {"UnderADeletedNoteIsRefused", "a", false, "k-gone", 0, "", "", "not found: note k-gone"},
    {"MovingADeletedNoteIsRefused", "k-gone", false, std::nullopt, 0, "", "", "not found: note k-gone"},
    {"DeletingAMissingNoteIsRefused", "nope", true, std::nullopt, 0, "", "", "not found: note nope"},
    {"MovingInADeletedNotebookIsRefused", "z1", false, std::nullopt, 1, "", "",
     "invalid input: this notebook was deleted: restore it from Recently deleted"},
    {"DeletingInADeletedNotebookIsRefused", "z1", true, std::nullopt, 0, "", "",
     "invalid input: this notebook was deleted: restore it from Recently deleted"},
};

INSTANTIATE_TEST_SUITE_P(Cases, EditingTheNoteTree, ::testing::ValuesIn(kTreeEdits),
                         [](const ::testing::TestParamInfo<TreeEdit>& info) { return info.param.name; });

}  // namespace
}  // namespace mor
