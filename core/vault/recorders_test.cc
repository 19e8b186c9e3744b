/*
 * Runs the two recorders, and the getters of the record types, on a bare database at the current
 * schema version, with no vault around it. Times are plain numbers passed in by each test, so the
 * window can be checked to the millisecond without a clock. Most checks read the stored row back
 * with SQL instead of relying on the returned value alone. Rows that the recorders would not write
 * themselves are inserted by hand.
 */
#include <gtest/gtest.h>

#include "core/records/capture.h"
#include "core/records/context.h"
#include "core/records/entry.h"
#include "core/records/ref.h"
#include "core/testing/fixture_db.h"
#include "core/testing/temp_dir.h"
#include "core/vault/migrations.h"
#include "core/vault/recorders.h"

namespace mor {
namespace {

using testing::must_exec;
using testing::query_int;
using testing::query_text;

class Recorders : public ::testing::Test {
 protected:
  void SetUp() override { db_ = testing::open_at_version(dir_ / "v.db", kSchemaVersion); }

  // Each call is for the same entity, context c1 at rev 1, so the revisions of a test form one
  // chain. No contexts row is needed, as record_revision does not look the entity up. The input
  // only points to `data`, which has to live until the call returns.
  Result<bool> record(const TextMap& data, int64_t at, const std::optional<Actor>& actor,
                      std::optional<int64_t> window = {}) {
    return record_revision(db_, at, "dev", actor, {"context", "c1", 1, &data, window});
  }
  int64_t revisions() { return query_int(db_, "SELECT COUNT(*) FROM revisions"); }

  // Declared before the connection, so it is destroyed after it: the database is closed before the
  // folder object goes.
  testing::TempDir dir_;
  sql::Connection db_;
};

TEST_F(Recorders, ChangeLogRowsCarryTheActorOrTheDefaults) {
  auto first = insert_change_log(db_, 1000, Actor{"client-1", ActorKind::Integration}, "entry", "e1", "put", 3);
  auto second = insert_change_log(db_, 1001, std::nullopt, "context", "c1", "delete", 2);
  ASSERT_TRUE(first && second);
  // Nothing else writes to the log here, so the two seqs are neighbours.
  EXPECT_EQ(*second, *first + 1);
  EXPECT_EQ(query_text(db_, "SELECT entity_type || '|' || entity_id || '|' || op || '|' || rev || '|' || at || '|' "
                            "|| actor_kind || '|' || actor_identity FROM change_log ORDER BY seq LIMIT 1"),
            "entry|e1|put|3|1000|integration|client-1");
  // The second row was written without an actor, so these are the column defaults: kind "user" and
  // an empty identity.
  EXPECT_EQ(query_text(db_, "SELECT actor_kind || '|' || actor_identity FROM change_log ORDER BY seq DESC LIMIT 1"),
            "user|");
  // insert_change_log does not check `op` itself. The refusal of a word other than "put" and
  // "delete" comes from the database and is passed on as an error.
  auto bad_op = insert_change_log(db_, 1, std::nullopt, "entry", "e", "patch", 1);
  EXPECT_FALSE(bad_op);
}

TEST_F(Recorders, RevisionsChainAndSkipEqualData) {
  TextMap a{{"title", "A"}, {"description", ""}};
  ASSERT_TRUE(*record(a, 1000, user_actor()));
  EXPECT_EQ(query_text(db_, "SELECT parent_id FROM revisions"), "NULL");
  // The map was given with the title first, yet the stored text has the names in ascending order.
  EXPECT_EQ(query_text(db_, "SELECT data FROM revisions"), R"({"description":"","title":"A"})");

  TextMap same_other_order{{"description", ""}, {"title", "A"}};
  // No window is passed, so only the equality of the fields can hold this row back.
  EXPECT_FALSE(*record(same_other_order, 2000, user_actor()));
  EXPECT_EQ(revisions(), 1);

  TextMap b{{"title", "B"}, {"description", ""}};
  ASSERT_TRUE(*record(b, 3000, user_actor()));
  // Picks the two rows by their times and gives 1 only if the later one's parent is the earlier
  // one.
  EXPECT_EQ(query_int(db_, "SELECT r2.parent_id = r1.id FROM revisions r1 JOIN revisions r2 ON r2.created_at = 3000 "
                           "WHERE r1.created_at = 1000"),
            1);
  EXPECT_EQ(query_text(db_, "SELECT device_id || actor_kind FROM revisions WHERE created_at = 3000"), "devuser");
}

TEST_F(Recorders, TheWindowCoalescesOneActorsBurst) {
  // With t0 = 1000000, "2" comes 60000 ms after "1" by the same actor and is dropped. "3" and "4"
  // each change the actor and are written at 1060001 and 1060002. "5" comes at 1180002, exactly
  // 120000 later, and is written because the bound is exclusive. "6" follows 1 ms after that with
  // no actor and is dropped.
  const int64_t t0 = 1'000'000;
  const int64_t window = 120000;
  Actor quillmate{"quillmate", ActorKind::Assistant};
  ASSERT_TRUE(*record({{"title", "1"}}, t0, quillmate));
  struct Step {
    int64_t at;
    std::optional<Actor> actor;
    std::string title;
    bool writes;
  };
  const Step steps[] = {
      {t0 + 60000, quillmate, "2", false},                                     // same actor inside the window
      {t0 + 60001, Actor{"other", ActorKind::Assistant}, "3", true},        // same kind, other identity
      {t0 + 60002, user_actor(), "4", true},                                // another kind
      {t0 + 60002 + window, user_actor(), "5", true},                       // exactly one window later
      {t0 + 60003 + window, std::nullopt, "6", false},                      // no actor: the window alone decides
  };
  // The order matters: each step is measured against the last row written, not against the step
  // before it.
  for (const auto& s : steps) {
    auto wrote = record({{"title", s.title}}, s.at, s.actor, window);
    ASSERT_TRUE(wrote) << wrote.error().display();
    EXPECT_EQ(*wrote, s.writes) << s.title;
  }
  // The first revision and the three steps that write: "3", "4" and "5".
  EXPECT_EQ(revisions(), 4);
}

TEST_F(Recorders, StoredDataThatIsNotAnObjectOfTextsFails) {
  // Put in by hand, since a TextMap can hold only texts and the recorder could not write the
  // number 5.
  must_exec(db_, "INSERT INTO revisions(id, entity_type, entity_id, rev, data, device_id, created_at) "
                 "VALUES ('r1', 'context', 'c1', 1, '{\"title\": 5}', 'dev', 1)");
  // The new data is fine. The call fails because it must parse the latest revision to compare with
  // it, so one unreadable row stops further revisions of that entity.
  auto r = record({{"title", "x"}}, 2, user_actor());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), ErrorKind::Json);
}

TEST_F(Recorders, GettersReadOnlyLiveRows) {
  must_exec(db_, R"(
    INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('c1', 'Live', 1, 1, 1);
    INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, archived_at)
      VALUES ('c2', 'Archived', 1, 1, 1, 5);
    INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, deleted_at)
      VALUES ('c3', 'Gone', 1, 1, 1, 5);
    INSERT INTO entries(id, context_id, kind, body, created_at, updated_at, deleted_at, origin_kind, origin_identity)
      VALUES ('e1', 'c1', 'fact', 'x', 1, 1, 9, 'robot', 'r2');
    INSERT INTO entries(id, context_id, kind, body, created_at, updated_at, origin_kind, origin_identity)
      VALUES ('e2', 'c1', 'fact', 'x', 1, 1, 'robot', 'r2');
    INSERT INTO captures(id, raw_text, created_at, updated_at, edited_text) VALUES ('k1', 'raw', 1, 1, 'edited');
    INSERT INTO refs(id, context_id, kind, locator, created_at, updated_at) VALUES ('r1', 'c1', 'url', 'https://x', 1, 1);
  )");
  // A tombstoned row is still in the table, but the getter reports it just as it would an id that
  // was never there.
  auto tombstoned = get_entry(db_, "e1");
  ASSERT_FALSE(tombstoned);
  EXPECT_EQ(tombstoned.error().display(), "not found: entry e1");
  auto live = get_entry(db_, "e2");
  ASSERT_TRUE(live) << live.error().display();
  EXPECT_EQ(live->kind, EntryKind::Fact);
  // The stored origin word "robot" is read as Integration, while the change log above stores the
  // same kind as "integration". The two columns use different words for it.
  EXPECT_EQ(live->origin, (Actor{"r2", ActorKind::Integration}));

  auto capture = get_capture(db_, "k1");
  ASSERT_TRUE(capture) << capture.error().display();
  // Both texts are stored, and the edited one is given as the body in place of the raw one.
  EXPECT_EQ(capture->body, "edited");
  EXPECT_EQ(get_capture(db_, "k9").error().display(), "not found: capture k9");
  ASSERT_TRUE(get_ref(db_, "r1"));
  EXPECT_EQ(get_ref(db_, "r9").error().display(), "not found: reference r9");

  EXPECT_TRUE(require_unarchived_context(db_, "c1"));
  // An archived context is refused with advice to restore it, whereas a deleted one is reported as
  // not found, like a missing row.
  EXPECT_EQ(require_unarchived_context(db_, "c2").error().display(),
            "invalid input: this context is in the Archive. Restore it first");
  EXPECT_EQ(require_unarchived_context(db_, "c3").error().display(), "not found: context c3");
  // Being archived does not hide a context from load_context; only require_unarchived_context
  // turns it away.
  EXPECT_TRUE(load_context(db_, "c2"));
}

TEST_F(Recorders, AnUnknownStoredWordFailsTheRowAsADatabaseError) {
  // The CHECK rules keep bad words out, so read a made-up row through the same mapper.
  auto stmt = db_.prepare("SELECT 'e', 'c', 'Question', 'b', '', 'open', NULL, 1, 1, 1, NULL, 0, 0, NULL, NULL, "
                          "'user', ''");
  // The statement has to stand on its row before the mapper can read any column.
  ASSERT_TRUE(stmt && *stmt->step());
  // The selected values have no column names, so they must stay in the order the mapper reads
  // them. Only the third is wrong: the stored word is "question", and the capital letter is enough
  // to make it unknown.
  auto e = entry_from_row(*stmt);
  ASSERT_FALSE(e);
  // A bad word in a column counts as a database error, unlike the unreadable revision data above,
  // which gives a Json error.
  EXPECT_EQ(e.error().kind(), ErrorKind::Db);
  EXPECT_NE(e.error().display().find("unknown EntryKind: Question"), std::string::npos);
}

}  // namespace
}  // namespace mor
