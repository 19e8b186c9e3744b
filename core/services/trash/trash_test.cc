/*
 * Exercises trash_list, trash_restore, entry_latest_deletion and the group walks on a real vault
 * in a temporary directory. TrashBase opens the vault, fixes its clock and collects the change
 * batches; Trash adds the shared seed. Tests restore something and then compare rows, the change
 * log and the batches, so a restore is checked in what it stores and in what it announces.
 * Expected values lean on the seeded times and revs, so changing a seed row can shift the results
 * of several tests.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <fmt/format.h>

#include "core/changes/notify.h"
#include "core/services/thoughts/thread_walk.h"
#include "core/services/trash/trash.h"
#include "core/testing/fixture_db.h"
#include "core/testing/temp_dir.h"
#include "core/vault/write_tx.h"

namespace mor {
namespace {

using testing::must_exec;
using testing::query_int;
using testing::query_text;

// Later than the times the tests store, so 10000 in a row shows that the restore stamped it.
constexpr int64_t kNow = 10'000;

// One vault holding a deletion of each shape; every deleted_at is distinct
// unless a test is about things deleted together.
constexpr std::string_view kSeed = R"(
  INSERT INTO folders(id, name, created_at, updated_at) VALUES
    ('f_live', 'Live folder', 1, 1), ('f_gone', 'Gone folder', 1, 1), ('f_arch', 'Archived folder', 1, 1);
  INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, parent_id, folder_id, archived_at,
                       deleted_at, rev) VALUES
    ('home', 'Home', 1, 1, 1, NULL, NULL, NULL, NULL, 1),
    ('pg', 'Parent gone', 1, 1, 1, NULL, NULL, NULL, 100, 2),
    ('c_del', 'Deleted context', 1, 1, 1, 'home', 'f_live', NULL, 900, 3),
    ('c_gone', 'In a gone folder', 1, 1, 1, 'pg', 'f_gone', NULL, 800, 2),
    ('c_arch', 'In an archived folder', 1, 1, 1, NULL, 'f_arch', NULL, 790, 2),
    ('c_arch2', 'Archived too', 1, 1, 1, NULL, 'f_arch', 50, 780, 2);
  UPDATE folders SET deleted_at = 20 WHERE id = 'f_gone';
  UPDATE folders SET archived_at = 20 WHERE id = 'f_arch';

  INSERT INTO entries(id, context_id, kind, body, created_at, updated_at, parent_id, deleted_at, rev) VALUES
    ('d1', 'c_del', 'thought', 'went with the context', 1, 1, NULL, 900, 2),
    ('d2', 'c_del', 'thought', 'beneath d1', 2, 2, 'd1', 900, 2),
    ('d0', 'c_del', 'thought', 'deleted a day earlier', 3, 3, NULL, 100, 2),
    ('t1', 'home', 'question', 'Top thought
second line', 1, 1, NULL, 700, 2),
    ('t2', 'home', 'thought', 'first beneath', 3, 3, 't1', 700, 2),
    ('t3', 'home', 'thought', 'second beneath', 2, 2, 't1', 700, 2),
    ('s1', 'home', 'thought', 'deleted alone before its parent', 4, 4, 't1', 600, 2),
    ('p1', 'home', 'thought', 'a parent deleted on its own', 5, 5, NULL, 500, 2),
    ('o1', 'home', 'thought', 'its child, deleted later', 6, 6, 'p1', 550, 2);
  INSERT INTO refs(id, context_id, kind, locator, created_at, updated_at, deleted_at, rev) VALUES
    ('dr1', 'c_del', 'url', 'https://a', 1, 1, 900, 2), ('dr0', 'c_del', 'url', 'https://b', 1, 1, 100, 2);
  INSERT INTO checkpoints(id, context_id, kind, snapshot, snapshot_version, created_at, updated_at, deleted_at, rev)
    VALUES ('dk1', 'c_del', 'manual', '{}', 1, 1, 1, 900, 2);

  INSERT INTO captures(id, raw_text, created_at, updated_at, parent_id, position, deleted_at, rev) VALUES
    ('k1', 'Task with two', 1, 1, NULL, 0, 650, 2),
    ('k2', 'sub one', 1, 1, 'k1', 0, 650, 2),
    ('k3', 'sub two', 1, 1, 'k1', 1, 650, 2),
    ('k4', 'Task with one', 1, 1, NULL, 1, 640, 2),
    ('k5', 'its sub', 1, 1, 'k4', 0, 640, 2);
  INSERT INTO captures(id, raw_text, input_mode, audio_sha256, created_at, updated_at, deleted_at)
    VALUES ('kv', '', 'voice', 'abc', 1, 1, 630);

  INSERT INTO explorations(id, title, created_at, updated_at, deleted_at, rev) VALUES
    ('x1', 'Book', 1, 1, NULL, 4), ('x2', 'Deleted book', 1, 1, 595, 3);
  INSERT INTO exploration_notes(id, exploration_id, parent_id, title, body, position, created_at, updated_at, rev)
    VALUES ('a', 'x1', NULL, 'A', '', 0, 1, 1, 1), ('b', 'x1', NULL, 'B', '', 1, 2, 2, 1),
           ('c', 'x1', NULL, 'C', '', 2, 3, 3, 1), ('np', 'x1', NULL, '', '', 3, 4, 4, 1),
           ('a1', 'x1', 'a', 'A1', '', 0, 5, 5, 1), ('a2', 'x1', 'a', 'A2', '', 1, 6, 6, 1),
           ('nd', 'x1', NULL, 'Deleted between', '', 1, 7, 7, 2), ('nc', 'x1', 'np', '  ', 'body line', 0, 8, 8, 2),
           ('na5', 'x1', 'a', '', ' ', 5, 9, 9, 2), ('nx', 'x2', NULL, 'In the deleted book', '', 0, 1, 1, 2);
  UPDATE exploration_notes SET deleted_at = CASE id WHEN 'nd' THEN 620 WHEN 'nc' THEN 615 WHEN 'np' THEN 610
    WHEN 'na5' THEN 605 WHEN 'nx' THEN 590 END WHERE id IN ('nd', 'nc', 'np', 'na5', 'nx');
)";

// One line as "kind id "label" context deleted_at", with '-' when there is no context, so whole
// lists compare as plain strings.
std::string line(const TrashItem& t) {
  return fmt::format("{} {} \"{}\" {} {}", entity_type_word(t.entity_type), t.id, t.label, t.context_id.value_or("-"),
                     t.deleted_at);
}

// Opens an empty vault with a fixed clock. The seed is left to Trash, because the test of the
// 200-line cut needs exact totals.
class TrashBase : public ::testing::Test {
 protected:
  void SetUp() override {
    auto v = open_vault(dir_ / "vault", "dev");
    ASSERT_TRUE(v) << v.error().display();
    vault_ = std::move(*v);
    vault_.shared->clock_override = kNow;
    // Keeps the batches in the order they arrive, so a test can tell one write with many events
    // from several writes.
    set_change_sink(*vault_.shared, [this](const ChangeBatch& b) { batches_.push_back(b); });
  }
  sql::Connection& db() { return vault_.shared->writer; }
  int64_t count(std::string_view sql) { return query_int(db(), sql); }
  // A failed listing is reported here and comes back as an empty vector, so the caller's
  // comparison fails as well.
  std::vector<std::string> lines() {
    auto list = trash_list(*vault_.shared);
    EXPECT_TRUE(list) << list.error().display();
    std::vector<std::string> out;
    if (list)
      for (const auto& t : *list) out.push_back(line(t));
    return out;
  }
  // The change-log rows as "type id rev", in order.
  std::string changes() {
    // The inner SELECT sorts by seq before the rows are joined into one string.
    return query_text(db(), "SELECT group_concat(entity_type || ' ' || entity_id || ' ' || rev, ', ') FROM "
                            "(SELECT * FROM change_log ORDER BY seq)");
  }
  // ASSERT_TRUE returns from this helper only; after a failed restore the test itself goes on.
  void restore(EntityType type, const std::string& id) {
    auto r = trash_restore(vault_, type, id);
    ASSERT_TRUE(r) << id << ": " << r.error().display();
  }

  // Declared before the vault so that it is destroyed after it, which keeps the directory in place
  // while the vault is still open.
  testing::TempDir dir_;
  Vault vault_;
  std::vector<ChangeBatch> batches_;
};

class Trash : public TrashBase {
 protected:
  void SetUp() override {
    TrashBase::SetUp();
    must_exec(db(), kSeed);
  }
};

TEST_F(Trash, ListFoldsWhatWasDeletedTogether) {
  // Missing on purpose: t2 and t3 share 700 with t1, k2, k3 and k5 share their item's time, d0, d1
  // and d2 wait for c_del, and nx waits for x2. s1 and o1 have their own lines because their times
  // differ from their parents' times.
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "context c_del \"Deleted context\" c_del 900",
                         "context c_gone \"In a gone folder\" c_gone 800",
                         "context c_arch \"In an archived folder\" c_arch 790",
                         "context c_arch2 \"Archived too\" c_arch2 780",
                         "entry t1 \"Top thought\" home 700",
                         "capture k1 \"Task with two (+2 subtasks)\" - 650",
                         "capture k4 \"Task with one (+1 subtask)\" - 640",
                         "capture kv \"Voice capture\" - 630",
                         "exploration_note nd \"Deleted between\" - 620",
                         "exploration_note nc \"body line\" - 615",
                         "exploration_note np \"Untitled note\" - 610",
                         "exploration_note na5 \"Untitled note\" - 605",
                         "entry s1 \"deleted alone before its parent\" home 600",
                         "exploration x2 \"Deleted book\" - 595",
                         "entry o1 \"its child, deleted later\" home 550",
                         "entry p1 \"a parent deleted on its own\" home 500",
                         "context pg \"Parent gone\" pg 100",
                     }));
}

TEST_F(Trash, JsonOfALine) {
  auto list = trash_list(*vault_.shared);
  ASSERT_TRUE(list);
  // Index 4 is t1 and index 7 is kv in the order the list test fixes. They cover a line with a
  // context and one whose context_id must be null rather than absent.
  EXPECT_EQ(dump_compact(trash_item_json((*list)[4])),
            R"({"entity_type":"entry","id":"t1","label":"Top thought","context_id":"home","deleted_at":700})");
  EXPECT_EQ(dump_compact(trash_item_json((*list)[7])),
            R"({"entity_type":"capture","id":"kv","label":"Voice capture","context_id":null,"deleted_at":630})");
}

// t1, t2 and t3 were deleted at 700 and s1 beneath them at 600. The query names all four, and s1
// must not show up among the live ones.
TEST_F(Trash, AThoughtComesBackWithWhatWasDeletedBeneathIt) {
  restore(EntityType::Entry, "t1");
  EXPECT_EQ(query_text(db(), "SELECT group_concat(id || ':' || ifnull(parent_id, '-') || ':' || rev || ':' || "
                             "updated_at, ' ') FROM (SELECT * FROM entries WHERE id IN ('t1', 't2', 't3', 's1') "
                             "AND deleted_at IS NULL ORDER BY id)"),
            "t1:-:3:10000 t2:t1:3:10000 t3:t1:3:10000");
  // Breadth-first, children by created_at; a restore records rev 0.
  EXPECT_EQ(changes(), "entry t1 0, entry t3 0, entry t2 0");
  // The three rows belong to one write, so they arrive as one batch.
  ASSERT_EQ(batches_.size(), 1u);
  ASSERT_EQ(batches_[0].events.size(), 3u);
  for (const auto& e : batches_[0].events) {
    EXPECT_EQ(e.entity, ChangeEntity::Entry);
    EXPECT_EQ(e.op, ChangeOp::Updated);
  }
  // The sub-thought deleted on its own still has its line; it is now a line under a live parent.
  EXPECT_EQ(count("SELECT deleted_at FROM entries WHERE id = 's1'"), 600);
  // t1 is live now, so a repeated restore finds no deleted row.
  auto again = trash_restore(vault_, EntityType::Entry, "t1");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().display(), "not found: deleted entry t1");
}

TEST_F(Trash, AThoughtWhoseParentIsGoneComesBackAtTheTop) {
  // The order matters: p1 is still deleted when o1 returns, so o1 loses its parent link. Restoring
  // p1 afterwards does not bring the link back.
  restore(EntityType::Entry, "o1");
  restore(EntityType::Entry, "p1");
  EXPECT_EQ(count("SELECT parent_id IS NULL FROM entries WHERE id = 'o1' AND deleted_at IS NULL"), 1);
  EXPECT_EQ(count("SELECT deleted_at IS NULL FROM entries WHERE id = 'p1'"), 1);
}

// The refusal comes before any write, so the log stays empty, d1 keeps its time 900 and no batch
// is sent.
TEST_F(Trash, AThoughtOfADeletedContextWaitsForTheContext) {
  auto r = trash_restore(vault_, EntityType::Entry, "d1");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "invalid input: restore its context first");
  EXPECT_EQ(count("SELECT count(*) FROM change_log"), 0);
  EXPECT_EQ(count("SELECT deleted_at FROM entries WHERE id = 'd1'"), 900);
  EXPECT_TRUE(batches_.empty());
}

TEST_F(Trash, AContextComesBackWithWhatWasDeletedAtTheSameMoment) {
  restore(EntityType::Context, "c_del");
  // The parent and folder are live and therefore kept, rev goes from 3 to 4, and last_active_at
  // moves to now because this restore counts as the user's.
  EXPECT_EQ(query_text(db(), "SELECT ifnull(parent_id, '-') || ' ' || ifnull(folder_id, '-') || ' ' || rev || ' ' || "
                             "last_active_at || ' ' || updated_at FROM contexts WHERE id = 'c_del' AND "
                             "deleted_at IS NULL"),
            "home f_live 4 10000 10000");
  // d0 and dr0 belong to the same context but were deleted at 100, not 900, so they must be
  // absent.
  EXPECT_EQ(query_text(db(), "SELECT group_concat(id, ' ') FROM (SELECT id FROM entries WHERE context_id = 'c_del' "
                             "AND deleted_at IS NULL UNION ALL SELECT id FROM refs WHERE deleted_at IS NULL UNION ALL "
                             "SELECT id FROM checkpoints WHERE deleted_at IS NULL)"),
            "d1 d2 dr1 dk1");
  // Restoring by context does not touch parent_id, so d2 is still beneath d1.
  EXPECT_EQ(count("SELECT parent_id = 'd1' FROM entries WHERE id = 'd2'"), 1);
  EXPECT_EQ(changes(), "entry d1 0, entry d2 0, ref dr1 0, checkpoint dk1 0, context c_del 0");
  ASSERT_EQ(batches_.size(), 1u);
  // Two thoughts, one reference, one checkpoint and the context itself.
  EXPECT_EQ(batches_[0].events.size(), 5u);
  // What was deleted earlier stays deleted, and the earlier thought is listed again.
  EXPECT_EQ(count("SELECT count(*) FROM refs WHERE id = 'dr0' AND deleted_at = 100"), 1);
  // d0 had no line while its context was deleted; with c_del live it can be restored on its own.
  auto listed = lines();
  EXPECT_NE(std::find(listed.begin(), listed.end(), "entry d0 \"deleted a day earlier\" c_del 100"), listed.end());
}

// Parent and folder are judged separately, and a place that is no longer usable is cleared instead
// of failing the restore.
TEST_F(Trash, AContextWhosePlaceIsGoneComesBackAtTheTop) {
  struct Case {
    std::string id, parent, folder;
  };
  const Case cases[] = {
      {"c_gone", "-", "-"},       // parent and folder deleted
      {"c_arch", "-", "-"},       // folder archived, the context not
      {"c_arch2", "-", "f_arch"}, // both archived
  };
  for (const auto& c : cases) {
    restore(EntityType::Context, c.id);
    EXPECT_EQ(query_text(db(), "SELECT ifnull(parent_id, '-') || ' ' || ifnull(folder_id, '-') FROM contexts "
                               "WHERE id = '" + c.id + "'"),
              c.parent + " " + c.folder)
        << c.id;
  }
  // Only the deletion is undone: a context that was archived before it was deleted comes back
  // archived.
  EXPECT_EQ(count("SELECT archived_at FROM contexts WHERE id = 'c_arch2'"), 50);
}

TEST_F(Trash, InboxItemsComeBackWithTheirSubtasks) {
  // k2 and k3 return with k1 because they share its time 650; k4 and k5, deleted at 640, must stay
  // out of the live rows.
  restore(EntityType::Capture, "k1");
  EXPECT_EQ(query_text(db(), "SELECT group_concat(id || ':' || ifnull(parent_id, '-') || ':' || rev, ' ') FROM "
                             "(SELECT * FROM captures WHERE deleted_at IS NULL ORDER BY id)"),
            "k1:-:3 k2:k1:3 k3:k1:3");
  // The item comes first, then its subtasks in the order of their positions, each recorded with
  // rev 0.
  EXPECT_EQ(changes(), "capture k1 0, capture k2 0, capture k3 0");
}

// The cases run on one vault and build on each other: nc is expected after the level that
// restoring nd left behind.
TEST_F(Trash, ANoteGoesBackAmongItsSiblings) {
  struct Case {
    std::string id, level;  // the level it lands on, "id:position/rev" in order
  };
  // Rev shows who was written. nd takes position 1, so b and c shift and go to rev 2, while a
  // stays at rev 1. nc is appended at 4 and shifts nobody. na5 had position 5 in a level of two,
  // which is clamped to 2.
  const Case cases[] = {
      {"nd", "a:0/1 nd:1/3 b:2/2 c:3/2"},        // same parent: its old position
      {"nc", "a:0/1 nd:1/3 b:2/2 c:3/2 nc:4/3"}, // its parent is still deleted: last at the top
      {"na5", "a1:0/1 a2:1/1 na5:2/3"},          // old position past the end of a live parent's level
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // Emptied for each case, so changes() shows this restore alone.
    must_exec(db(), "DELETE FROM change_log");
    restore(EntityType::ExplorationNote, c.id);
    // `parent_id IS (...)` also matches NULL with NULL, so one query serves both the top level and
    // the notes beneath a parent.
    EXPECT_EQ(query_text(db(), "SELECT group_concat(id || ':' || position || '/' || rev, ' ') FROM (SELECT * FROM "
                               "exploration_notes WHERE deleted_at IS NULL AND parent_id IS (SELECT parent_id FROM "
                               "exploration_notes WHERE id = '" + c.id + "') ORDER BY position)"),
              c.level);
    // The note at its new rev, the renumbered siblings, then the notebook at its current rev.
    std::string log = changes();
    EXPECT_TRUE(log.starts_with("exploration_note " + c.id + " 3")) << log;
    EXPECT_TRUE(log.ends_with("exploration x1 4")) << log;
  }
  // Three restores announced the notebook and none of them raised its rev.
  EXPECT_EQ(count("SELECT rev FROM explorations WHERE id = 'x1'"), 4);
  EXPECT_EQ(count("SELECT parent_id IS NULL FROM exploration_notes WHERE id = 'nc'"), 1);
  // One batch for each restore, although each wrote several rows.
  ASSERT_EQ(batches_.size(), 3u);
  EXPECT_EQ(batches_[0].events.size(), 4u);  // nd, b, c and the notebook
}

TEST_F(Trash, NotebooksComeBackAloneAndTheirNotesWaitForThem) {
  // nx is itself deleted, so it is found; the refusal comes from the check on its notebook x2.
  auto refused = trash_restore(vault_, EntityType::ExplorationNote, "nx");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(), "invalid input: this notebook was deleted: restore it from Recently deleted");

  restore(EntityType::Exploration, "x2");
  // A notebook is recorded with its new rev, here 3 + 1 = 4, where a context records 0.
  EXPECT_EQ(changes(), "exploration x2 4");
  EXPECT_EQ(count("SELECT rev FROM explorations WHERE id = 'x2' AND deleted_at IS NULL"), 4);
  // The note was deleted at 590, before its notebook at 595, and stays deleted; the notebook's
  // return only makes its line visible.
  EXPECT_EQ(count("SELECT deleted_at FROM exploration_notes WHERE id = 'nx'"), 590);
  auto listed = lines();
  EXPECT_NE(std::find(listed.begin(), listed.end(), "exploration_note nx \"In the deleted book\" - 590"),
            listed.end());
}

// Both ids name rows that really are deleted, so the refusal rests on the kind and not on a failed
// lookup.
TEST_F(Trash, ReferencesAndCheckpointsComeBackOnlyWithTheirContext) {
  for (auto [type, id] : {std::pair{EntityType::Ref, "dr0"}, std::pair{EntityType::Checkpoint, "dk1"}}) {
    auto r = trash_restore(vault_, type, id);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().display(),
              fmt::format("invalid input: {} cannot be restored from trash", entity_type_word(type)));
  }
  EXPECT_EQ(count("SELECT count(*) FROM change_log"), 0);
}

// Runs one restore of each kind twice. The second must be refused with that kind's own word, which
// is "notebook" and "note" here rather than the entity words used in the list.
TEST_F(Trash, ASecondRestoreFindsNothingDeleted) {
  struct Case {
    EntityType type;
    std::string id, kind;
  };
  const Case cases[] = {
      {EntityType::Context, "c_gone", "context"}, {EntityType::Entry, "p1", "entry"},
      {EntityType::Capture, "k4", "capture"},     {EntityType::Exploration, "x2", "notebook"},
      {EntityType::ExplorationNote, "nd", "note"},
  };
  for (const auto& c : cases) {
    restore(c.type, c.id);
    // Counted after the first restore, so the comparison below shows that the refused one added
    // nothing to the log.
    int64_t rows = count("SELECT count(*) FROM change_log");
    auto again = trash_restore(vault_, c.type, c.id);
    ASSERT_FALSE(again) << c.id;
    EXPECT_EQ(again.error().display(), "not found: deleted " + c.kind + " " + c.id);
    EXPECT_EQ(count("SELECT count(*) FROM change_log"), rows);
  }
  // An id that never existed gets the same wording as one that is already live.
  EXPECT_EQ(trash_restore(vault_, EntityType::Capture, "k-missing").error().display(),
            "not found: deleted capture k-missing");
}

TEST_F(Trash, EqualTimesKeepTheKindOrder) {
  // Inserted in the reverse of the expected order, so the order of insertion cannot produce the
  // right answer by chance. The time 5000 is later than the seeded times, which puts these five at
  // the head of the list.
  must_exec(db(), R"(
    INSERT INTO exploration_notes(id, exploration_id, title, position, created_at, updated_at, deleted_at)
      VALUES ('n-same', 'x1', 'note', 9, 1, 1, 5000);
    INSERT INTO explorations(id, title, created_at, updated_at, deleted_at) VALUES ('x-same', 'book', 1, 1, 5000);
    INSERT INTO captures(id, raw_text, created_at, updated_at, deleted_at) VALUES ('k-same', 'task', 1, 1, 5000);
    INSERT INTO entries(id, context_id, kind, body, created_at, updated_at, deleted_at)
      VALUES ('e-same', 'home', 'thought', 'thought', 1, 1, 5000);
    INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, deleted_at)
      VALUES ('c-same', 'context', 1, 1, 1, 5000);
  )");
  auto listed = lines();
  ASSERT_GE(listed.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(listed.begin(), listed.begin() + 5),
            (std::vector<std::string>{"context c-same \"context\" c-same 5000", "entry e-same \"thought\" home 5000",
                                      "capture k-same \"task\" - 5000", "exploration x-same \"book\" - 5000",
                                      "exploration_note n-same \"note\" - 5000"}));
}

// late1 and late2 share the time 800, later than t1 at 700, so the answer depends on the tie being
// settled by the order they were stored in.
TEST_F(Trash, LatestDeletionOfAThoughtInAContext) {
  must_exec(db(), R"(
    INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('quiet', 'Quiet', 1, 1, 1);
    INSERT INTO entries(id, context_id, kind, body, created_at, updated_at, deleted_at) VALUES
      ('late1', 'home', 'thought', 'first of two', 1, 1, 800), ('late2', 'home', 'thought', 'second of two', 1, 1, 800);
  )");
  auto latest = entry_latest_deletion(*vault_.shared, "home");
  ASSERT_TRUE(latest);
  // The first check is for the Result, this one for the optional inside it.
  ASSERT_TRUE(*latest);
  EXPECT_EQ(line(**latest), "entry late2 \"second of two\" home 800");
  // Three ways to have no line: a live context without thoughts, a deleted context whose thoughts
  // wait for it, and an id that matches no context. None of them is an error.
  for (std::string context : {"quiet", "c_del", "nowhere"}) {
    auto none = entry_latest_deletion(*vault_.shared, context);
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none) << context;
  }
}

TEST_F(Trash, RestoreIsRefusedWhileClosing) {
  // The vault refuses new writes from here on, while the writer connection still answers the query
  // at the end of the test.
  close_vault(*vault_.shared);
  auto r = trash_restore(vault_, EntityType::Entry, "t1");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "invalid input: " + std::string(kClosingText));
  EXPECT_EQ(count("SELECT deleted_at FROM entries WHERE id = 't1'"), 700);
}

TEST_F(Trash, ThreadWalks) {
  // A loop of parent links still ends.
  must_exec(db(), R"(
    INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) VALUES
      ('l1', 'home', 'thought', 'x', 1, 1), ('l2', 'home', 'thought', 'y', 2, 2), ('l3', 'home', 'thought', 'z', 3, 3);
    UPDATE entries SET parent_id = 'l1' WHERE id IN ('l2', 'l3');
    UPDATE entries SET parent_id = 'l3' WHERE id = 'l1';
  )");
  // l1 has l2 and l3 beneath it, and l3 has l1 beneath it again. The walk meets l1 a second time,
  // skips it and ends with three entries.
  auto live = thread_entry_ids(db(), "l1", ThreadMode::live());
  ASSERT_TRUE(live) << live.error().display();
  EXPECT_EQ(*live, (std::vector<ThreadEntry>{{"l1", 1}, {"l2", 1}, {"l3", 1}}));
  // t1 exists but is deleted, so live mode cannot find its row and the walk fails instead of
  // returning an empty list.
  EXPECT_EQ(thread_entry_ids(db(), "t1", ThreadMode::live()).error().kind(), ErrorKind::Db);
  // t3 comes before t2 because it was created at 2 and t2 at 3; s1 is left out because its time is
  // 600.
  EXPECT_EQ(*deleted_thread_ids(db(), "t1", 700), (std::vector<std::string>{"t1", "t3", "t2"}));
  EXPECT_EQ(*capture_group_ids(db(), "k4"), (std::vector<std::string>{"k4", "k5"}));
  // The walk goes down and not up: started from the subtask k5 it holds k5 alone, without k4.
  EXPECT_TRUE(capture_group_ids(db(), "k5")->size() == 1u);
  // An unknown item is an empty group, not an error, which is what restore_capture relies on for
  // its refusal.
  EXPECT_TRUE(capture_group_ids(db(), "nope")->empty());
}

using TrashCut = TrashBase;

// Stores 250 contexts deleted at 1000 to 1249 and 250 thoughts deleted at 2000 to 2249. A cut
// after joining would leave 200 thoughts and no context; a cut for each kind leaves 200 of both.
TEST_F(TrashCut, EachKindIsCutAt200BeforeJoining) {
  must_exec(db(), R"(
    INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('live', 'Live', 1, 1, 1);
    WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 249)
    INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, deleted_at)
      SELECT 'c' || i, 'context ' || i, 1, 1, 1, 1000 + i FROM n;
    WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 249)
    INSERT INTO entries(id, context_id, kind, body, created_at, updated_at, deleted_at)
      SELECT 'e' || i, 'live', 'thought', 'thought ' || i, 1, 1, 2000 + i FROM n;
  )");
  auto list = trash_list(*vault_.shared);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 400u);
  EXPECT_EQ(line(list->front()), "entry e249 \"thought 249\" live 2249");
  // The thoughts fill places 0 to 199, ending at e50, the 200th newest of 249 down to 0. The
  // contexts follow from place 200, because even the newest of them is older than the oldest
  // thought kept.
  EXPECT_EQ(line((*list)[199]), "entry e50 \"thought 50\" live 2050");
  EXPECT_EQ(line((*list)[200]), "context c249 \"context 249\" c249 1249");
  EXPECT_EQ(line(list->back()), "context c50 \"context 50\" c50 1050");
}

}  // namespace
}  // namespace mor
