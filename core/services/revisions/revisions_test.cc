/*
 * Drives revision_list and revision_restore against a real vault in a temporary directory, with
 * the clock held at kNow. Tests store versions as raw rows, run the service, then read the tables
 * back through the writer connection. A change sink collects each announced batch in batches_, so
 * a test can tell a restore that wrote something from one that did nothing. The fixture rows start
 * at rev 2, which makes the first real save come out as rev 3.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/changes/notify.h"
#include "core/services/revisions/revisions.h"
#include "core/testing/fixture_db.h"
#include "core/testing/temp_dir.h"
#include "core/vault/write_tx.h"

namespace mor {
namespace {

using testing::must_exec;
using testing::query_int;
using testing::query_text;

// Later than the fixture's times of 10 and the default version time of 5, so a stamp of 90000
// marks a row written by the restore.
constexpr int64_t kNow = 90'000;

// SetUp seeds one context, one thought and one reference that belong together. Tests that need a
// deleted row or an unrevised edit change these by plain SQL, past the save functions.
class Revisions : public ::testing::Test {
 protected:
  void SetUp() override {
    auto v = open_vault(dir_ / "vault", "dev");
    ASSERT_TRUE(v) << v.error().display();
    vault_ = std::move(*v);
    vault_.shared->clock_override = kNow;
    // Installed before any restore runs; the raw SQL used for seeding does not reach it, so
    // batches_ starts empty.
    set_change_sink(*vault_.shared, [this](const ChangeBatch& b) { batches_.push_back(b); });
    must_exec(db(), R"(
      INSERT INTO contexts(id, title, description, current_state, next_action, scratchpad, outcome,
                           last_active_at, created_at, updated_at, rev)
        VALUES ('c1', 'Now', 'desc now', 'state now', 'next now', 'pad now', 'outcome now', 10, 10, 10, 2);
      INSERT INTO entries(id, context_id, kind, body, rationale, created_at, updated_at, rev)
        VALUES ('e1', 'c1', 'decision', 'body now', 'why now', 10, 10, 2);
      INSERT INTO refs(id, context_id, kind, locator, created_at, updated_at) VALUES ('r1', 'c1', 'url', 'u', 1, 1);
    )");
  }
  sql::Connection& db() { return vault_.shared->writer; }
  int64_t count(std::string_view sql) { return query_int(db(), sql); }
  // Stores a version with the given data text.
  void version(const std::string& id, const std::string& type, const std::string& entity, int64_t rev,
               const std::string& data, int64_t at = 5) {
    // The data is spliced between single quotes, so it must not contain one. The device
    // 'other-dev' tells these rows from those the vault records itself, which carry 'dev'.
    must_exec(db(), "INSERT INTO revisions(id, entity_type, entity_id, rev, data, device_id, created_at) VALUES ('" +
                        id + "', '" + type + "', '" + entity + "', " + std::to_string(rev) + ", '" + data +
                        "', 'other-dev', " + std::to_string(at) + ")");
  }
  // The rows a write leaves: change-log rows plus revisions.
  int64_t traces() { return count("SELECT (SELECT count(*) FROM change_log) + (SELECT count(*) FROM revisions)"); }

  testing::TempDir dir_;
  Vault vault_;
  std::vector<ChangeBatch> batches_;
};

// Times are 1000 + i / 2, so r298 and r299 both fall on 1149 and only the insertion order
// separates them. The row "old" is inserted last but has time 1: sorted by time it is the 301st
// and drops out, while a sort by insertion alone would put it first.
TEST_F(Revisions, ListGivesTheNewest300NewestFirst) {
  // 300 versions, two to each time, then an older one stored last.
  must_exec(db(), R"(
    WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 299)
    INSERT INTO revisions(id, entity_type, entity_id, rev, data, device_id, created_at)
      SELECT printf('r%03d', i), 'entry', 'e1', i + 1, '{"body":"v"}', 'd', 1000 + i / 2 FROM n;
  )");
  version("old", "entry", "e1", 1, R"({"body":"first"})", 1);
  auto list = revision_list(*vault_.shared, EntityType::Entry, "e1");
  ASSERT_TRUE(list) << list.error().display();
  ASSERT_EQ(list->size(), 300u);
  EXPECT_EQ(list->front().id, "r299");
  EXPECT_EQ((*list)[1].id, "r298");  // same created_at: the later stored first
  EXPECT_EQ(list->back().id, "r000");
}

// The data is stored as title, note, locator and must come out as locator, note, title.
TEST_F(Revisions, JsonHasItsKeysInOrderAndDataKeysAscending) {
  must_exec(db(), R"(
    INSERT INTO revisions(id, entity_type, entity_id, rev, data, device_id, created_at, actor_kind, actor_identity)
      VALUES ('v1', 'ref', 'r1', 3, '{"title":"T","note":"n","locator":"u"}', 'dev-a', 77, 'robot', 'bot 1');
  )");
  auto list = revision_list(*vault_.shared, EntityType::Ref, "r1");
  ASSERT_TRUE(list) << list.error().display();
  ASSERT_EQ(list->size(), 1u);
  // The stored actor kind 'robot' is read back as "integration", while the identity passes through
  // unchanged.
  EXPECT_EQ(dump_compact(revisions_json(*list)),
            R"([{"id":"v1","entity_type":"ref","entity_id":"r1","rev":3,)"
            R"("data":{"locator":"u","note":"n","title":"T"},"device_id":"dev-a","created_at":77,)"
            R"("actor":{"kind":"integration","identity":"bot 1"}}])");
}

// The single stored version has the id "x" that each of the other types is asked for, so a query
// that ignored the type would return it to them. No context "x" exists: listing reads the
// revisions table alone.
TEST_F(Revisions, OnlyContextsThoughtsAndReferencesHaveHistory) {
  version("v1", "context", "x", 1, R"({"title":"T"})");
  for (EntityType type : {EntityType::Checkpoint, EntityType::Capture, EntityType::Exploration,
                          EntityType::ExplorationNote}) {
    auto list = revision_list(*vault_.shared, type, "x");
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->empty()) << entity_type_word(type);
  }
  EXPECT_EQ(revision_list(*vault_.shared, EntityType::Context, "x")->size(), 1u);
  // An id without versions is an empty list, not NotFound.
  EXPECT_TRUE(revision_list(*vault_.shared, EntityType::Context, "no-such")->empty());
}

// The body is the number 1 where a text is expected, which makes the data unreadable although it
// is valid JSON.
TEST_F(Revisions, UnreadableDataFailsAsADatabaseError) {
  version("bad", "entry", "e1", 1, R"({"body":1})");
  auto list = revision_list(*vault_.shared, EntityType::Entry, "e1");
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().kind(), ErrorKind::Db);
  // The restore maps the version through the same revision_from_row, so it fails before the
  // thought is loaded.
  auto restored = revision_restore(vault_, "bad");
  ASSERT_FALSE(restored);
  EXPECT_EQ(restored.error().kind(), ErrorKind::Db);
}

// The version equals c1's present state field for field, with an empty parent_id for no parent.
// Keeping the current text then adds no revision, and the save finds no difference to write.
TEST_F(Revisions, RestoringTheCurrentFieldsWritesAndAnnouncesNothing) {
  version("c-now", "context", "c1", 2,
          R"({"current_state":"state now","description":"desc now","next_action":"next now",)"
          R"("outcome":"outcome now","parent_id":"","scratchpad":"pad now","title":"Now"})");
  // Counted after c-now is stored, so that row is not mistaken for a trace of the restore.
  int64_t before = traces();
  ASSERT_TRUE(revision_restore(vault_, "c-now"));
  EXPECT_EQ(traces(), before);
  EXPECT_EQ(count("SELECT rev FROM contexts WHERE id = 'c1'"), 2);
  EXPECT_TRUE(batches_.empty());
}

// Only the title is taken on condition that it has content. Here it is a space, a tab and a space,
// which trims to nothing, so "Now" stays; the empty current_state and outcome are taken and clear
// the stored texts.
TEST_F(Revisions, ContextRestoreTakesTheTextsButNotABlankTitle) {
  // Neither the parent nor the finish is taken from a version.
  version("c-old", "context", "c1", 1,
          R"({"current_state":"","description":"desc old","finished":"completed","next_action":"next old",)"
          R"("outcome":"","parent_id":"elsewhere","scratchpad":"pad old","title":" \t "})");
  ASSERT_TRUE(revision_restore(vault_, "c-old"));
  // One save moves rev from 2 to 3 and sets both times to the clock. The dashes show parent_id and
  // finished still null, despite "elsewhere" and "completed" in the version.
  EXPECT_EQ(query_text(db(), "SELECT title || '|' || description || '|' || current_state || '|' || next_action || '|' "
                             "|| scratchpad || '|' || outcome || '|' || ifnull(parent_id, '-') || '|' || "
                             "ifnull(finished, '-') || '|' || rev || '|' || updated_at || '|' || last_active_at "
                             "FROM contexts WHERE id = 'c1'"),
            "Now|desc old||next old|pad old||-|-|3|90000|90000");
  // The replaced text first, at its own rev, then the result; one change-log row for the save.
  EXPECT_EQ(query_text(db(), "SELECT group_concat(rev || ':' || json_extract(data, '$.description'), ' ') FROM "
                             "(SELECT * FROM revisions WHERE created_at = 90000 ORDER BY rowid)"),
            "2:desc now 3:desc old");
  EXPECT_EQ(query_text(db(), "SELECT group_concat(entity_type || ' ' || op || ' ' || rev) FROM change_log"),
            "context put 3");
  // Two revisions and a change-log row were written, yet only the context itself is announced,
  // once.
  ASSERT_EQ(batches_.size(), 1u);
  ASSERT_EQ(batches_[0].events.size(), 1u);
  EXPECT_EQ(batches_[0].events[0].entity, ChangeEntity::Context);
}

// Blankness is judged on the trimmed body, but the value is copied as it stands, so " old body "
// keeps its outer spaces. The kind and state in a version are ignored: the row stays an open
// decision.
TEST_F(Revisions, EntryRestoreKeepsACurrentBodyOverABlankOneButTakesAnEmptyRationale) {
  struct Case {
    std::string data, body, rationale;
  };
  // The cases run in order on the same thought, each starting from what the one before left; the
  // third therefore expects the second's texts.
  const Case cases[] = {
      {R"({"body":"  ","kind":"fact","rationale":"","state":"dropped"})", "body now", ""},
      {R"({"body":" old body ","rationale":"old why"})", " old body ", "old why"},
      {R"({"kind":"fact"})", " old body ", "old why"},  // nothing to take: nothing changes
  };
  int i = 0;
  for (const auto& c : cases) {
    std::string id = "e-v" + std::to_string(i++);
    version(id, "entry", "e1", 1, c.data);
    ASSERT_TRUE(revision_restore(vault_, id));
    EXPECT_EQ(query_text(db(), "SELECT body || '|' || rationale || '|' || kind || '|' || state FROM entries "
                               "WHERE id = 'e1'"),
              c.body + "|" + c.rationale + "|decision|open")
        << c.data;
  }
  // Rev 2 plus two real saves; the third restore adds nothing here, in the change log or in the
  // batches.
  EXPECT_EQ(count("SELECT rev FROM entries WHERE id = 'e1'"), 4);
  EXPECT_EQ(count("SELECT count(*) FROM change_log WHERE entity_type = 'entry'"), 2);
  EXPECT_EQ(count("SELECT count(*) FROM change_log WHERE entity_type = 'context'"), 2);  // the touch
  EXPECT_EQ(count("SELECT last_active_at FROM contexts WHERE id = 'c1'"), kNow);
  EXPECT_EQ(batches_.size(), 2u);
}

// Each refusal comes before the first write: an unknown version, a type with no restore, then a
// thought and a context that are no longer live.
TEST_F(Revisions, RestoreRefusals) {
  version("r-v", "ref", "r1", 1, R"({"title":"T"})");
  version("e-v", "entry", "e1", 1, R"({"body":"old"})");
  version("c-v", "context", "c1", 1, R"({"title":"Old"})");
  struct Case {
    std::function<void()> setup;
    std::string id, error;
  };
  // The setups are not undone, so e1 is still deleted when the last case deletes c1.
  const Case cases[] = {
      {[] {}, "nope", "not found: revision nope"},
      {[] {}, "r-v", "invalid input: cannot restore revisions of ref"},
      {[&] { must_exec(db(), "UPDATE entries SET deleted_at = 3 WHERE id = 'e1'"); }, "e-v", "not found: entry e1"},
      {[&] { must_exec(db(), "UPDATE contexts SET deleted_at = 3 WHERE id = 'c1'"); }, "c-v", "not found: context c1"},
  };
  // Taken after the three versions are stored, so any later difference would come from a restore.
  int64_t before = traces();
  for (const auto& c : cases) {
    c.setup();
    auto r = revision_restore(vault_, c.id);
    ASSERT_FALSE(r) << c.id;
    EXPECT_EQ(r.error().display(), c.error);
  }
  EXPECT_EQ(traces(), before);
  EXPECT_TRUE(batches_.empty());
}

// write_tx must refuse before it runs its body; otherwise load_revision would answer "not found:
// revision nope".
TEST_F(Revisions, RestoreIsRefusedWhileClosingBeforeAnythingIsRead) {
  close_vault(*vault_.shared);
  auto r = revision_restore(vault_, "nope");  // no such revision: the refusal comes first
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "invalid input: " + std::string(kClosingText));
}

TEST_F(Revisions, RestoreKeepsTheTextItReplaces) {
  // An autosave inside its window changed the row without leaving a revision.
  version("c-first", "context", "c1", 1, R"({"title":"First"})", 100);
  // A plain UPDATE bypasses save_context, so "Autosaved" exists only in the row until the restore
  // records it.
  must_exec(db(), "UPDATE contexts SET title = 'Autosaved', rev = 2 WHERE id = 'c1'");
  ASSERT_TRUE(revision_restore(vault_, "c-first"));
  EXPECT_EQ(query_text(db(), "SELECT title FROM contexts WHERE id = 'c1'"), "First");
  auto list = revision_list(*vault_.shared, EntityType::Context, "c1");
  ASSERT_TRUE(list);
  // The stored version at time 100, then the kept text and the result, both at 90000. Since those
  // two tie on time, the result leads only because it was inserted later.
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0].data.at("title"), "First");
  EXPECT_EQ((*list)[0].rev, 3);
  EXPECT_EQ((*list)[1].data.at("title"), "Autosaved");
  EXPECT_EQ((*list)[1].rev, 2);
  // The kept text is recorded under this vault's own device id, not that of the version being
  // restored.
  EXPECT_EQ((*list)[1].device_id, "dev");
  EXPECT_EQ((*list)[2].id, "c-first");
  // The kept text can itself be restored.
  ASSERT_TRUE(revision_restore(vault_, (*list)[1].id));
  EXPECT_EQ(query_text(db(), "SELECT title FROM contexts WHERE id = 'c1'"), "Autosaved");
}

}  // namespace
}  // namespace mor
