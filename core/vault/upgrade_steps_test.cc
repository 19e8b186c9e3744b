// Each upgrade with data to carry, on a small vault built by running the
// migrations up to the version before it.
#include <gtest/gtest.h>

#include <regex>

#include "core/base/clock.h"
#include "core/testing/fixture_db.h"
#include "core/testing/temp_dir.h"
#include "core/vault/fingerprint.h"

namespace mor {
namespace {

using testing::must_exec;
using testing::query_int;
using testing::query_text;
using testing::upgrade_to;

// GoogleTest builds a new fixture for each test, so each one gets its own directory and vault
// file. The directory is a member so that it lives as long as the test body.
class Upgrade : public ::testing::Test {
 protected:
  sql::Connection at(int64_t version) { return testing::open_at_version(dir_ / "v.db", version); }
  testing::TempDir dir_;
};

// Three contexts cover the cases: a has text with outer spaces and a final newline, b holds only
// spaces, and c is deleted. Only a may be converted.
TEST_F(Upgrade, Version2TurnsScratchpadsIntoFirstThoughts) {
  auto db = at(1);
  must_exec(db, R"(
    INSERT INTO contexts(id, title, status, scratchpad, last_active_at, created_at, updated_at)
      VALUES ('a', 'A', 'completed', '  keep my spaces' || char(10), 5, 100, 100),
             ('b', 'B', 'active', '    ', 5, 100, 100);
    INSERT INTO contexts(id, title, scratchpad, last_active_at, created_at, updated_at, deleted_at)
      VALUES ('c', 'C', 'gone', 5, 100, 100, 200);
  )");
  // Taken before the upgrade as a lower bound, since the exact time the step stamps cannot be
  // known here.
  const int64_t before = now_ms();
  // upgrade_to returns the error text, so an empty string means success.
  ASSERT_EQ(upgrade_to(db, 2), "");

  EXPECT_EQ(query_text(db, "SELECT scratchpad || '|' || rev FROM contexts WHERE id = 'a'"), "|2");
  // A blank pad is not tidied up either: its four spaces and rev 1 stay as they were.
  EXPECT_EQ(query_text(db, "SELECT scratchpad || '|' || rev FROM contexts WHERE id = 'b'"), "    |1");
  EXPECT_EQ(query_text(db, "SELECT scratchpad FROM contexts WHERE id = 'c'"), "gone");
  ASSERT_EQ(query_int(db, "SELECT COUNT(*) FROM entries"), 1);
  // The body keeps its leading spaces and newline, and created_at is the context's 100 rather than
  // the upgrade time.
  EXPECT_EQ(query_text(db, "SELECT context_id || '|' || kind || '|' || state || '|' || body || '|' || rev || '|' || "
                           "created_at FROM entries"),
            "a|thought|open|  keep my spaces\n|1|100");
  EXPECT_GE(query_int(db, "SELECT updated_at FROM entries"), before);
  // Equal values show that both rows were stamped from a single clock reading.
  EXPECT_EQ(query_int(db, "SELECT updated_at FROM contexts WHERE id = 'a'"), query_int(db, "SELECT updated_at FROM entries"));

  EXPECT_EQ(query_text(db, "SELECT data FROM revisions WHERE entity_type = 'entry'"),
            R"({"body":"  keep my spaces\n","kind":"thought","parent_id":"","rationale":"","state":"open"})");
  // The revision shows the context after the change: rev 2, an empty scratchpad, and the old
  // status 'completed' carried as "finished".
  EXPECT_EQ(query_text(db, "SELECT rev || ' ' || data FROM revisions WHERE entity_type = 'context'"),
            R"(2 {"current_state":"","description":"","finished":"completed","next_action":"","outcome":"",)"
            R"("parent_id":"","scratchpad":"","title":"A"})");
  EXPECT_EQ(query_text(db, "SELECT device_id FROM revisions LIMIT 1"), std::string(testing::kTestDevice));
  // The thought is logged before its context, so reading the log in seq order meets the new entry
  // before the emptied pad.
  EXPECT_EQ(query_text(db, "SELECT group_concat(entity_type || '/' || op || '/' || rev, ' ') FROM "
                           "(SELECT * FROM change_log ORDER BY seq)"),
            "entry/put/1 context/put/2");
}

// n1 is live at rev 3 with its own origin; n2 is deleted at rev 2 and relies on the column
// defaults. The bodies carry Markdown that titles must lose. The note and its history row give
// those two fingerprints something to cover.
void seed_notebooks_at_10(sql::Connection& db) {
  must_exec(db, R"(
    INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('c', 'C', 1, 1, 1);
    INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) VALUES
      ('e1', 'c', 'thought', '# Garden **plan**', 1, 1), ('e2', 'c', 'question', '```' || char(10) || '- [ ] shed?', 1, 1);
    INSERT INTO explorations(id, entry_id, created_at, updated_at, rev, origin_kind, origin_identity)
      VALUES ('n1', 'e1', 50, 60, 3, 'assistant', 'model');
    INSERT INTO explorations(id, entry_id, created_at, updated_at, deleted_at, rev) VALUES ('n2', 'e2', 70, 80, 90, 2);
    INSERT INTO exploration_notes(id, exploration_id, title, body, position, created_at, updated_at)
      VALUES ('note', 'n1', 'T', 'B', 0, 1, 1);
    INSERT INTO exploration_note_revisions(id, note_id, rev, title, body, device_id, created_at)
      VALUES ('nr', 'note', 1, 'T', 'B', 'd', 1);
  )");
}

TEST_F(Upgrade, Version11LinksTitlesAndChecksNotebooks) {
  auto db = at(10);
  seed_notebooks_at_10(db);
  ASSERT_EQ(upgrade_to(db, 11), "");
  // Timestamps 50/50 and 70/70 show that the notebooks' updated_at values of 60 and 80 are not
  // copied. The deleted n2 is linked too, with the default origin 'user'.
  EXPECT_EQ(query_text(db, "SELECT group_concat(exploration_id || '>' || thought_id || '@' || created_at || '/' || "
                           "updated_at || '/' || origin_kind, ' ') FROM (SELECT * FROM exploration_thought_links ORDER BY exploration_id)"),
            "n1>e1@50/50/assistant n2>e2@70/70/user");
  // Heading and bold marks are stripped from the first body. In the second, the code fence line is
  // passed over and the checkbox removed, which leaves "shed?".
  EXPECT_EQ(query_text(db, "SELECT group_concat(title, '|') FROM (SELECT title FROM explorations ORDER BY rid)"),
            "Garden plan|shed?");
  // Gaining a title must not count as an edit, so rev stays at 3.
  EXPECT_EQ(query_int(db, "SELECT rev FROM explorations WHERE id = 'n1'"), 3);
  // Each notebook logs its link first and then itself at its existing rev; the deleted n2 appears
  // as a delete, though its link is still a put.
  EXPECT_EQ(query_text(db, "SELECT group_concat(entity_type || '/' || op || '/' || rev, ' ') FROM "
                           "(SELECT * FROM change_log ORDER BY seq)"),
            "exploration_link/put/1 exploration/put/3 exploration_link/put/1 exploration/delete/2");
  EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM pragma_table_info('explorations') WHERE name = 'entry_id'"), 0);
  EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'explorations_by_entry'"), 0);
}

TEST_F(Upgrade, Version11RollsBackWhenACheckFails) {
  auto db = at(10);
  seed_notebooks_at_10(db);
  // Something else touching the notes during the step must stop it.
  must_exec(db, "CREATE TRIGGER meddle AFTER UPDATE ON explorations BEGIN "
                "UPDATE exploration_notes SET body = body || '!'; END");
  // Setting a title fires the trigger, which appends '!' to the note's body. The notebook rows
  // themselves still match, so that check passes and the error names the note.
  EXPECT_EQ(upgrade_to(db, 11),
            "invalid input: the notebook upgrade did not check out (a note changed); nothing was changed");
  // These four reads prove the rollback: the version number, the note body, the change log and
  // even the new link table are back to how version 10 had them.
  EXPECT_EQ(query_int(db, "PRAGMA user_version"), 10);
  EXPECT_EQ(query_text(db, "SELECT body FROM exploration_notes"), "B");
  EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM change_log"), 0);
  EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'exploration_thought_links'"), 0);
}

// The expected order is open captures before done ones. Among the open ones the priority capture
// leads and the rest run newest first; the done ones go by latest done_at, so done_old comes last
// despite its priority.
TEST_F(Upgrade, Version13NumbersTheInboxAsItWasShown) {
  auto db = at(12);
  must_exec(db, R"(
    INSERT INTO captures(id, raw_text, priority, done_at, created_at, updated_at) VALUES
      ('done_old', 'x', 1, 10, 1, 1), ('done_new', 'x', 0, 20, 2, 2),
      ('plain_old', 'x', 0, NULL, 3, 3), ('plain_new', 'x', 0, NULL, 4, 4), ('star', 'x', 1, NULL, 1, 1);
    INSERT INTO captures(id, raw_text, created_at, updated_at, deleted_at) VALUES ('deleted', 'x', 5, 5, 9);
  )");
  ASSERT_EQ(upgrade_to(db, 13), "");
  // The deleted capture is numbered as well, and with created_at 5 it falls ahead of plain_new at
  // 4.
  EXPECT_EQ(query_text(db, "SELECT group_concat(id, ' ') FROM (SELECT id FROM captures ORDER BY position)"),
            "star deleted plain_new plain_old done_new done_old");
  // The trailing .0 shows that positions are stored as real numbers, not integers.
  EXPECT_EQ(query_text(db, "SELECT group_concat(position, ' ') FROM (SELECT position FROM captures ORDER BY position)"),
            "1.0 2.0 3.0 4.0 5.0 6.0");
  // Six captures contain 'x', but the deleted one is not in the search index.
  EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM captures_fts WHERE captures_fts MATCH 'x'"), 5);
}

TEST_F(Upgrade, Version17FinishesContextsAndCleansHistory) {
  auto db = at(16);
  // In c1, r2 changes only the status of r1 and r3 changes the title. r5 is an entry revision with
  // a key also called status. The checkpoints cover a note worth keeping, a blank note with an
  // empty snapshot, and a snapshot that is not JSON.
  must_exec(db, R"(
    INSERT INTO contexts(id, title, status, last_active_at, created_at, updated_at) VALUES
      ('c1', 'B', 'parked', 1, 1, 1), ('c2', 'T', 'completed', 1, 1, 1);
    INSERT INTO revisions(id, entity_type, entity_id, parent_id, rev, data, device_id, created_at) VALUES
      ('r1', 'context', 'c1', NULL, 1, '{"status":"active","status_note":"","title":"A"}', 'd', 1),
      ('r2', 'context', 'c1', 'r1', 2, '{"status":"parked","status_note":"","title":"A"}', 'd', 2),
      ('r3', 'context', 'c1', 'r2', 3, '{"status":"parked","status_note":"","title":"B"}', 'd', 3),
      ('r4', 'context', 'c2', NULL, 1, '{"status":"completed","title":"T"}', 'd', 1),
      ('r5', 'entry', 'e', NULL, 1, '{"status":"kept"}', 'd', 1);
    INSERT INTO checkpoints(id, context_id, kind, note, snapshot, snapshot_version, created_at, updated_at) VALUES
      ('k_keep', 'c2', 'park', 'worth keeping', '{"context":{"status":"completed","status_note":"x","title":"T"}}', 1, 5, 5),
      ('k_empty', 'c2', 'park', '  ', '{}', 1, 6, 6),
      ('k_bad', 'c2', 'manual', 'odd', 'not json', 1, 7, 7);
    INSERT INTO links(id, from_type, from_id, to_type, to_id, relation, created_at, updated_at) VALUES
      ('l1', 'checkpoint', 'k_empty', 'context', 'c2', 'related', 1, 1),
      ('l2', 'context', 'c2', 'checkpoint', 'k_keep', 'related', 1, 1);
  )");
  // Read before the upgrade, to show later that the surviving checkpoint keeps its row number.
  const int64_t keep_rid = query_int(db, "SELECT rid FROM checkpoints WHERE id = 'k_keep'");
  ASSERT_EQ(upgrade_to(db, 17), "");

  // Without status, r2 equals r1 and folds into it, so r3, whose parent was r2, now points to r1.
  EXPECT_EQ(query_text(db, "SELECT group_concat(id || ':' || ifnull(parent_id, '-') || ':' || data, ' ') FROM "
                           "(SELECT * FROM revisions WHERE entity_id = 'c1' ORDER BY created_at)"),
            R"(r1:-:{"title":"A"} r3:r1:{"title":"B"})");
  EXPECT_EQ(query_text(db, "SELECT data FROM revisions WHERE id = 'r4'"), R"({"finished":"completed","title":"T"})");
  // Only context revisions are cleaned; the same key in an entry's history is left alone.
  EXPECT_EQ(query_text(db, "SELECT data FROM revisions WHERE id = 'r5'"), R"({"status":"kept"})");
  // 'parked' is not a final status, so c1 ends up unfinished, while c2's 'completed' moves to the
  // new column.
  EXPECT_EQ(query_text(db, "SELECT ifnull(finished, '-') FROM contexts WHERE id = 'c1'"), "-");
  EXPECT_EQ(query_text(db, "SELECT finished FROM contexts WHERE id = 'c2'"), "completed");
  EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM pragma_table_info('contexts') WHERE name IN ('status', 'status_note')"), 0);

  EXPECT_EQ(query_text(db, "SELECT kind || '|' || note || '|' || created_at FROM checkpoints WHERE id = 'k_keep'"),
            "manual|worth keeping|5");
  EXPECT_EQ(query_int(db, "SELECT rid FROM checkpoints WHERE id = 'k_keep'"), keep_rid);
  // The parentheses are needed because || binds tighter than IS NULL. Each missing key yields 1,
  // hence "completed|11".
  EXPECT_EQ(query_text(db, "SELECT json_extract(snapshot, '$.context.finished') || '|' || "
                           "(json_extract(snapshot, '$.context.status') IS NULL) || "
                           "(json_extract(snapshot, '$.context.status_note') IS NULL) FROM checkpoints WHERE id = 'k_keep'"),
            "completed|11");
  // A snapshot that cannot be parsed is left exactly as it was and does not stop the upgrade.
  EXPECT_EQ(query_text(db, "SELECT snapshot FROM checkpoints WHERE id = 'k_bad'"), "not json");
  EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM checkpoints WHERE id = 'k_empty'"), 0);
  // l1 started at the deleted checkpoint k_empty, so it goes with it. l2 points to the surviving
  // one and stays.
  EXPECT_EQ(query_text(db, "SELECT group_concat(id) FROM links"), "l2");
  EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM checkpoints_fts WHERE checkpoints_fts MATCH 'keeping'"), 1);
  // The history triggers are back.
  EXPECT_EQ(testing::exec_error(db, "DELETE FROM revisions"), "revisions are append-only");
}

TEST_F(Upgrade, Version18AllowsFactsInPlace) {
  auto db = at(17);
  must_exec(db, "INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('c', 'C', 1, 1, 1)");
  ASSERT_EQ(upgrade_to(db, 18), "");
  // The old CHECK would reject kind 'fact', so this insert succeeds only if the connection that
  // ran the upgrade already uses the new rule.
  must_exec(db, "INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) VALUES ('f', 'c', 'fact', 'x', 1, 1)");
  // A second connection reads the edited definition too.
  auto other = sql::Connection::open(dir_ / "v.db", SQLITE_OPEN_READWRITE);
  ASSERT_TRUE(other);
  testing::must_exec(*other, "INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) VALUES ('g', 'c', 'fact', 'y', 1, 1)");
  // Checks that editing the schema text by hand left a database SQLite still considers sound.
  EXPECT_EQ(query_text(db, "PRAGMA integrity_check"), "ok");
}

TEST_F(Upgrade, Version18LeavesAnUnexpectedTableAlone) {
  // The first edit lengthens the list of kinds, so the old rule is found nowhere. The second adds
  // a copy of the rule beside the original, so it is found twice. Both must be refused.
  for (std::string edit : {"replace(sql, '''action''))', '''action'',''other''))')",
                           "replace(sql, 'kind TEXT', 'kind TEXT CHECK (kind IN (''thought'',''observation'',''question'',"
                           "''decision'',''insight'',''action'')) ')"}) {
    // Each round needs its own directory; in the fixture's one, the second round would open the
    // file the first had already altered.
    testing::TempDir dir;
    auto db = testing::open_at_version(dir / "v.db", 17);
    const int64_t sv = query_int(db, "PRAGMA schema_version");
    // The schema version is raised by hand so that SQLite reloads the altered definition.
    must_exec(db, "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = " + edit +
                      " WHERE name = 'entries'; PRAGMA writable_schema = OFF; PRAGMA schema_version = " +
                      std::to_string(sv + 1));
    EXPECT_EQ(upgrade_to(db, 18),
              "invalid input: upgrade to version 18: the thoughts table is not as expected, so it was left as it is")
        << edit;
    // The refused upgrade must not advance the version, so the vault stays at 17.
    EXPECT_EQ(query_int(db, "PRAGMA user_version"), 17);
  }
}

TEST_F(Upgrade, Version24CarriesOverWhatTheUserUnselected) {
  auto db = at(23);
  // The pair live/c1 has two grants, both withdrawn. live/c2 has one withdrawn and one still open.
  // gone/c3 belongs to a client that is itself revoked.
  must_exec(db, R"(
    INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES
      ('c1', 'A', 1, 1, 1), ('c2', 'B', 1, 1, 1), ('c3', 'C', 1, 1, 1);
    INSERT INTO ai_clients(id, name, created_at) VALUES ('live', 'Desk', 1), ('gone', 'Old', 1);
    UPDATE ai_clients SET revoked_at = 9 WHERE id = 'gone';
    INSERT INTO ai_client_context_grants(id, client_id, context_id, created_at, revoked_at) VALUES
      ('g1', 'live', 'c1', 1, 10), ('g2', 'live', 'c1', 2, 20),
      ('g3', 'live', 'c2', 1, 10), ('g5', 'gone', 'c3', 1, 5);
    INSERT INTO ai_client_context_grants(id, client_id, context_id, created_at) VALUES ('g4', 'live', 'c2', 3);
  )");
  ASSERT_EQ(upgrade_to(db, 24), "");
  // Only live/c1 becomes an exclusion: the open grant g4 keeps c2 selected, and the revoked client
  // gets none.
  EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM ai_client_context_exclusions"), 1);
  // created_at is 20, the later of the two withdrawals at 10 and 20.
  EXPECT_EQ(query_text(db, "SELECT client_id || '|' || context_id || '|' || created_at || '|' || origin_kind || '|' || "
                           "origin_identity FROM ai_client_context_exclusions"),
            "live|c1|20|user|migration 0024 (a grant you withdrew)");
  // regex_match has to cover the whole string, so the id must be exactly 32 lowercase hex digits,
  // without dashes.
  EXPECT_TRUE(std::regex_match(query_text(db, "SELECT id FROM ai_client_context_exclusions"), std::regex("[0-9a-f]{32}")));
}

TEST(TableFingerprint, FeedsTypesAndValuesInOrder) {
  testing::TempDir dir;
  auto db = testing::open_at_version(dir / "v.db", 0);
  // The three rows hold each SQLite storage type: integer, text, NULL, real and blob, plus an
  // empty text. The columns have no declared type, so values are stored just as given.
  must_exec(db, "CREATE TABLE t(a, b); INSERT INTO t VALUES (1, 'x'), (NULL, 2.5), (x'00ff', '')");
  auto a = table_fingerprint(db, "SELECT a, b FROM t ORDER BY rowid");
  auto b = table_fingerprint(db, "SELECT a, b FROM t ORDER BY rowid");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->rows, 3);
  EXPECT_EQ(*a, *b);
  // With no column affinity to convert it, '2.5' stays text where the real 2.5 was, so a digest
  // over printed values alone would miss the change.
  must_exec(db, "UPDATE t SET b = '2.5' WHERE a IS NULL");  // same printed value, another type
  auto c = table_fingerprint(db, "SELECT a, b FROM t ORDER BY rowid");
  EXPECT_NE(a->digest, c->digest);
  // The rows are the same but the columns are swapped, so the digest must depend on column order
  // too.
  auto reordered = table_fingerprint(db, "SELECT b, a FROM t ORDER BY rowid");
  EXPECT_NE(c->digest, reordered->digest);
}

}  // namespace
}  // namespace mor
