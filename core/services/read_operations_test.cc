/*
 * Checks what the read operations give back, mostly on a vault opened in a temporary folder for
 * each test. Rows go in as raw SQL through the shared writer connection, not through the write
 * operations, so a test can set tied times, tombstones and missing targets directly. The read then
 * runs on the same vault, and its order and labels are compared with exact values. The checkpoint
 * test needs no vault, because it parses snapshot text alone.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/records/checkpoint.h"
#include "core/services/archive/load_archive.h"
#include "core/services/captures/captures_read.h"
#include "core/services/contexts/context_lists.h"
#include "core/services/thoughts/links_read.h"
#include "core/services/notebooks/note_provenance.h"
#include "core/testing/fixture_db.h"
#include "core/testing/temp_dir.h"

namespace mor {
namespace {

namespace fs = std::filesystem;
using testing::must_exec;

class ReadOperations : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes the test framework skip the test body, so no test runs on a vault
    // that did not open.
    auto v = open_vault(dir_ / "vault", "dev");
    ASSERT_TRUE(v) << v.error().display();
    vault_ = std::move(*v);
  }
  // Declared before the vault because members are destroyed in reverse order: the vault is gone
  // before its folder's owner is.
  testing::TempDir dir_;
  Vault vault_;
};

TEST(CheckpointSnapshot, ReadsByTheRulesAndRefusesTheRest) {
  // The accepted text is deliberately uneven. It has an unknown key in a reference, no
  // content_hash and no finished key, and the checks below show that these read as ignored, empty
  // and false.
  const std::string ok =
      R"({"refs":[{"id":"r","kind":"url","title":"","locator":"x","extra":1}],"v":7,)"
      R"("context":{"title":"T","description":"","current_state":"","next_action":"N","scratchpad":"","outcome":"","status":"old"},)"
      R"("open_questions":[{"id":"q","kind":"question","body":"B","rationale":"","state":"open","in_progress":true}],)"
      R"("active_decisions":[],"open_actions":[],"entries_since_previous":[]})";
  auto s = read_checkpoint_snapshot(ok);
  ASSERT_TRUE(s) << s.error().display();
  EXPECT_EQ(s->v, 7);
  EXPECT_EQ(s->content_hash, "");
  EXPECT_FALSE(s->context.finished);
  EXPECT_EQ(s->context.next_action, "N");
  ASSERT_EQ(s->open_questions.size(), 1u);
  EXPECT_TRUE(s->open_questions[0].in_progress);

  // Edits a copy of the accepted text at the first match, so each bad case differs from a good one
  // in a single place. A pattern that no longer occurs makes find return npos and replace throw,
  // so a stale case cannot pass unnoticed.
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string t = ok;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  // The first case moves the old list under the unknown key "x", which keeps the text well-formed
  // JSON and leaves the type of refs as the only thing wrong. The number in the fourth is 2^63,
  // one more than a signed 64-bit integer holds.
  const std::string bad[] = {
      replace(R"("refs":[)", R"("refs":{"a":1},"x":[)"),      // a list that is not a list
      replace(R"("state":"open")", R"("state":"Open")"),     // words keep their case
      replace(R"("v":7)", R"("v":7.0)"),                    // no fraction
      replace(R"("v":7)", R"("v":9223372036854775808)"),    // beyond 64 bits
      replace(R"("v":7,)", ""),                             // v is required
      replace(R"("title":"T",)", R"("title":"T","title":"U",)"),  // a key given twice
      ok + " x",
  };
  for (const auto& text : bad) {
    auto r = read_checkpoint_snapshot(text);
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error().kind(), ErrorKind::Db);
    // Bad text is reported like a failed column conversion, so the wording with its column number
    // is part of what callers see.
    EXPECT_NE(r.error().text().find("conversion error in column 4"), std::string::npos) << r.error().text();
  }
}

TEST_F(ReadOperations, ContextLinksAreListedOnceWithTheirEndsResolved) {
  // The links have created_at 1 to 6, which fixes the expected order. Link l1 touches the context
  // at both ends, through its entry and directly, so it would show up twice if each end were
  // listed separately. Link l5 starts at a deleted entry of "c" and ends in another context.
  must_exec(vault_.shared->writer, R"(
    INSERT INTO contexts(id, title, finished, last_active_at, created_at, updated_at) VALUES
      ('c', 'Home', 'completed', 1, 1, 1), ('d', 'Away', NULL, 1, 1, 1);
    INSERT INTO entries(id, context_id, kind, body, created_at, updated_at, deleted_at) VALUES
      ('e', 'c', 'thought', '  first line
second', 1, 1, NULL), ('gone', 'c', 'thought', 'deleted', 1, 1, 5);
    INSERT INTO refs(id, context_id, kind, title, locator, created_at, updated_at) VALUES ('r', 'c', 'url', '', 'https://x', 1, 1);
    INSERT INTO checkpoints(id, context_id, kind, note, snapshot, snapshot_version, created_at, updated_at)
      VALUES ('k', 'c', 'auto', '', '{}', 1, 1, 1);
    INSERT INTO captures(id, raw_text, input_mode, audio_sha256, created_at, updated_at) VALUES ('v', '', 'voice', 'ab', 1, 1);
    INSERT INTO links(id, from_type, from_id, to_type, to_id, relation, created_at, updated_at) VALUES
      ('l1', 'entry', 'e', 'context', 'c', 'related', 1, 1),
      ('l2', 'context', 'c', 'ref', 'r', 'cites', 2, 1),
      ('l3', 'context', 'c', 'checkpoint', 'k', 'related', 3, 1),
      ('l4', 'capture', 'v', 'entry', 'e', 'derived_from', 4, 1),
      ('l5', 'entry', 'gone', 'context', 'd', 'related', 5, 1),
      ('l6', 'context', 'd', 'context', 'c', 'evolved_from', 6, 1);
  )");
  auto links = list_context_links(vault_, "c");
  ASSERT_TRUE(links) << links.error().display();
  std::vector<std::string> seen;
  for (const auto& v : *links) seen.push_back(v.link.id + " " + v.from.label + " > " + v.to.label);
  // Link l5 is absent, since a tombstoned entry no longer ties a link to its context. The labels
  // show the fallbacks: an entry gives its first line without the leading spaces, a reference with
  // an empty title gives its locator, and a voice capture without text gives a fixed phrase.
  EXPECT_EQ(seen, (std::vector<std::string>{"l1 first line > Home", "l2 Home > https://x", "l3 Home > Checkpoint",
                                            "l4 Voice capture > first line", "l6 Away > Home"}));
  // For a context end, kind carries the finished word from the row.
  EXPECT_EQ((*links)[0].to.kind, "completed");
  EXPECT_EQ((*links)[0].from.context_id, "c");
}

TEST_F(ReadOperations, ListsKeepTheirOrdersWhenTimesTie) {
  // Times are tied on purpose: both live contexts were active at 5, two archived ones share 10,
  // and three live captures share 7. Without a fixed second key their order would be up to the
  // database.
  must_exec(vault_.shared->writer, R"(
    INSERT INTO contexts(id, title, archived_at, last_active_at, created_at, updated_at) VALUES
      ('a', 'Live one', NULL, 5, 1, 1), ('b', 'Live two', NULL, 5, 1, 1),
      ('x', 'zed', 10, 1, 1, 1), ('y', 'Alpha', 10, 1, 1, 1), ('z', 'Newest', 20, 1, 1, 1);
    INSERT INTO captures(id, raw_text, created_at, updated_at, priority) VALUES
      ('k1', 'one', 7, 1, 0), ('k2', 'two', 7, 1, 0), ('k3', 'three', 7, 1, 1), ('k4', 'four', 9, 1, 0),
      ('k5', 'five', 7, 1, 0);
    UPDATE captures SET deleted_at = 1 WHERE id = 'k5';
  )");
  auto live = list_context_summaries(vault_, std::nullopt);
  ASSERT_TRUE(live);
  ASSERT_EQ(live->size(), 2u);
  EXPECT_EQ((*live)[0].id, "b");  // the later row first
  auto archive = load_archive(vault_);
  ASSERT_TRUE(archive);
  std::vector<std::string> order;
  for (const auto& s : archive->contexts) order.push_back(s.id);
  // The context archived at 20 leads, then the two tied at 10 follow in a fixed order.
  EXPECT_EQ(order, (std::vector<std::string>{"z", "y", "x"}));

  // The limit is far above the four live captures, so this one call gives the whole order to
  // compare the pages with.
  auto all = list_captures(vault_, {std::nullopt, 100000});
  ASSERT_TRUE(all);
  std::vector<std::string> expected;
  for (const auto& item : *all) expected.push_back(item.capture.id);
  // Priority beats time, so k3 at 7 precedes k4 at 9. Then k2 and k1 tie at 7 and the later row
  // comes first. The deleted k5 is left out.
  EXPECT_EQ(expected, (std::vector<std::string>{"k3", "k4", "k2", "k1"}));
  std::vector<std::string> paged;
  std::optional<CaptureCursor> after;
  // Pages of one item put a cursor between every two captures, including the tied k2 and k1, where
  // a cursor holding only the time would skip or repeat one. An empty cursor starts the walk and
  // an empty next ends it; the fatal check leaves the loop when a page fails.
  do {
    auto page = list_captures_page(vault_, after, 1);
    ASSERT_TRUE(page) << page.error().display();
    for (const auto& item : page->items) paged.push_back(item.capture.id);
    after = page->next;
  } while (after);
  EXPECT_EQ(paged, expected);
}

TEST_F(ReadOperations, ProvenanceTakesTheLatestGenerationOnce) {
  // Sources s1 and s2 name the same entry, so four rows must give three sources. The source rows
  // have no context_id, the cited note "m" has a blank title, and s4 points to a reference that
  // has no row.
  must_exec(vault_.shared->writer, R"(
    INSERT INTO contexts(id, title, archived_at, last_active_at, created_at, updated_at) VALUES ('c', 'Ctx', 3, 1, 1, 1);
    INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) VALUES ('e', 'c', 'fact', 'A fact', 1, 1);
    INSERT INTO explorations(id, title, created_at, updated_at) VALUES ('x', 'Book', 1, 1);
    INSERT INTO exploration_notes(id, exploration_id, title, body, position, created_at, updated_at)
      VALUES ('n', 'x', 'Note', '', 0, 1, 1), ('m', 'x', ' ', 'cited body', 1, 1, 1);
    INSERT INTO exploration_note_sources(id, note_id, source_type, source_id, source_rev, context_id, created_at) VALUES
      ('s1', 'n', 'entry', 'e', 1, NULL, 1), ('s2', 'n', 'entry', 'e', 2, NULL, 2),
      ('s3', 'n', 'exploration_note', 'm', 1, NULL, 3), ('s4', 'n', 'ref', 'missing', 1, NULL, 4);
  )");
  auto p = note_provenance(vault_, "n");
  ASSERT_TRUE(p) << p.error().display();
  ASSERT_EQ(p->sources.size(), 3u);
  EXPECT_EQ(p->sources[0].label, "A fact");
  EXPECT_EQ(p->sources[0].rev, 1);
  // The title and the archived flag come through the entry's own context, since the source row
  // names none.
  EXPECT_EQ(p->sources[0].context_title, "Ctx");
  EXPECT_TRUE(p->sources[0].archived);
  // The blank title of "m" gives way to its body, placed after the notebook's title.
  EXPECT_EQ(p->sources[1].label, "Book \u203A cited body");
  EXPECT_EQ(p->sources[1].notebook_id, "x");
  // A source whose target is missing stays in the list, marked unavailable, so the note still
  // shows that it had one.
  EXPECT_EQ(p->sources[2].label, "(gone)");
  EXPECT_FALSE(p->sources[2].available);
  // An unknown note is an error, not an empty list of sources.
  auto missing = note_provenance(vault_, "nope");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "not found: note nope");
}

}  // namespace
}  // namespace mor
