/*
 * Checks the readers that look at notebooks from outside: changed-thought counts, source context
 * rows, the notebooks of a context, and whether a note still has its generated text. The fixture
 * ties notebooks to contexts in three ways, by context link, by linked thought and by note source,
 * with live and deleted rows of each kind. Expected values follow from the fixture's fixed times
 * and ids, so changing a seeded row can shift several tests at once.
 */
#include <gtest/gtest.h>

#include "core/records/note_hash.h"
#include "core/services/notebooks/context_notebooks.h"
#include "core/services/notebooks/note_provenance.h"
#include "core/services/notebooks/notebook_json.h"
#include "core/services/notebooks/notebook_sources.h"
#include "core/services/notebooks/notebook_test.h"

namespace mor {
namespace {

using testing::must_exec;

class NotebookReaders : public testing::NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    // all3 draws on c1 in all three ways, and on Alder, birch, Shelved (archived)
    // and Dropped (deleted) besides; only-linked is tied to c1 by its context
    // link alone; by-source by a source of a deleted note only.
    must_exec(db(), R"(
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES
        ('c2', 'Alder', 1, 1, 1), ('c3', 'birch', 1, 1, 1);
      INSERT INTO explorations(id, title, created_at, updated_at, destination) VALUES
        ('all3', 'All three', 1, 10, 'knowledge'), ('only-linked', 'Linked only', 1, 20, NULL),
        ('by-source', 'By source', 1, 5, NULL), ('unlinked', 'Unlinked', 1, 90, NULL);
      INSERT INTO explorations(id, title, created_at, updated_at, deleted_at)
        VALUES ('gone-nb', 'Deleted notebook', 1, 99, 99);
      INSERT INTO exploration_contexts(id, exploration_id, context_id, synced_seq, created_at, updated_at) VALUES
        ('k1', 'all3', 'c1', 5, 1, 1), ('k2', 'all3', 'c3', NULL, 2, 2), ('k4', 'all3', 'c-old', NULL, 4, 4),
        ('k5', 'only-linked', 'c1', NULL, 1, 1), ('k6', 'gone-nb', 'c1', NULL, 1, 1);
      INSERT INTO exploration_contexts(id, exploration_id, context_id, created_at, updated_at, deleted_at) VALUES
        ('k7', 'unlinked', 'c1', 1, 1, 2), ('k8', 'all3', 'c2', 1, 1, 2);
      INSERT INTO exploration_thought_links(id, exploration_id, thought_id, created_at, updated_at) VALUES
        ('l1', 'all3', 'e1', 1, 1), ('l2', 'all3', 'e-old', 1, 1);
      INSERT INTO exploration_thought_links(id, exploration_id, thought_id, created_at, updated_at, deleted_at)
        VALUES ('l3', 'unlinked', 'e2', 1, 1, 2);
      INSERT INTO exploration_notes(id, exploration_id, title, position, created_at, updated_at) VALUES
        ('an', 'all3', 'Note', 0, 1, 3);
      INSERT INTO exploration_notes(id, exploration_id, title, position, created_at, updated_at, deleted_at) VALUES
        ('gone-note', 'by-source', 'Old', 0, 1, 30, 30);
      INSERT INTO exploration_note_sources(id, note_id, source_type, source_id, context_id, created_at) VALUES
        ('s1', 'an', 'entry', 'e1', 'c1', 1), ('s2', 'an', 'entry', 'x', 'c2', 1),
        ('s3', 'an', 'entry', 'e-orphan', 'c-gone', 1), ('s4', 'gone-note', 'entry', 'e2', 'c1', 1);
      PRAGMA foreign_keys = OFF;
      INSERT INTO exploration_contexts(id, exploration_id, context_id, created_at, updated_at)
        VALUES ('k3', 'all3', 'c-missing', 3, 3);
      PRAGMA foreign_keys = ON;
    )");
  }
};

TEST_F(NotebookReaders, ChangedThoughtsAreCountedOncePerContextListed) {
  // Positions are taken relative to the log's current end, so rows already logged don't affect the
  // counts.
  const int64_t before = count("SELECT coalesce(max(seq), 0) FROM change_log");
  must_exec(db(), R"(
    INSERT INTO change_log(entity_type, entity_id, op, rev, at) VALUES
      ('entry', 'e1', 'put', 2, 1), ('entry', 'e1', 'put', 3, 1), ('entry', 'e1', 'put', 4, 1),
      ('entry', 'e-old', 'put', 2, 1), ('context', 'c1', 'put', 2, 1), ('exploration', 'e2', 'put', 2, 1);
  )");
  struct Case {
    std::vector<std::string> contexts;
    int64_t seq;
    int64_t changed;
  };
  // The three edits of e1 take the first three positions after the start, and the comparison is
  // strict, so counting from before + 3 gives 0 for c1. The 'exploration' row reuses the id e2, a
  // thought of c1, to prove that the entity type is compared as well as the id. Naming c1 twice
  // adds 1 and 1.
  const Case cases[] = {
      {{}, before, 0},
      {{"c1"}, before, 1},  // three edits of one thought; other entities do not count
      {{"c1", "c-old"}, before, 2},
      {{"c1", "c1"}, before, 2},
      {{"c1"}, before + 3, 0},  // only entries after the position
      {{"c2"}, before, 0},
  };
  for (const Case& c : cases) {
    auto n = count_changed_thoughts_since(db(), c.contexts, c.seq);
    ASSERT_TRUE(n) << n.error().display();
    EXPECT_EQ(*n, c.changed) << c.contexts.size() << " from " << c.seq;
  }
}

TEST_F(NotebookReaders, SourceContextRowsReadAGoneContextAsDeletedWithoutATitle) {
  auto rows = source_context_rows(db(), "all3");
  ASSERT_TRUE(rows) << rows.error().display();
  std::string out;
  for (const SourceContextRow& r : *rows)
    out += r.context_id + " '" + r.title + "'" + (r.archived ? " archived" : "") + (r.deleted ? " deleted" : "") +
           (r.synced_seq ? " at " + std::to_string(*r.synced_seq) : "") + "; ";
  // Alder is absent because its link k8 is deleted, though a note source still names it: these
  // rows come from context links alone.
  EXPECT_EQ(out, "c1 'Plan' at 5; c3 'birch'; c-missing '' deleted; c-old 'Shelved' archived; ");
}

// The order is by time, latest first: 30, 20, 10. For all3, also_from leaves out the asked
// context, the deleted c-gone and the missing c-missing, but keeps the archived Shelved. Alder
// gets in through note source s2 alone. Titles sort by bytes, so "birch" follows the capitalised
// ones.
TEST_F(NotebookReaders, AContextsNotebooksAreListedOnceWithTheOtherLiveContextsTheyDrawOn) {
  auto listed = context_notebooks(vault_, "c1");
  ASSERT_TRUE(listed) << listed.error().display();
  // by-source sorts by its deleted note's time; all3 names c1 three ways and is listed once.
  EXPECT_EQ(dump_compact(notebook_summaries_json(*listed)),
            R"([{"id":"by-source","title":"By source","notes":0,"updated_at":30,"also_from":[],"in_knowledge":false},)"
            R"({"id":"only-linked","title":"Linked only","notes":0,"updated_at":20,"also_from":[],)"
            R"("in_knowledge":false},)"
            R"({"id":"all3","title":"All three","notes":1,"updated_at":10,"also_from":["Alder","Shelved","birch"],)"
            R"("in_knowledge":true}])");

  auto from_alder = context_notebooks(vault_, "c2");  // a note source alone ties it
  ASSERT_TRUE(from_alder);
  ASSERT_EQ(from_alder->size(), 1u);
  // Asked from Alder's side, Alder drops out of the same notebook's list and c1's "Plan" takes its
  // place.
  EXPECT_EQ((*from_alder)[0].also_from, (std::vector<std::string>{"Plan", "Shelved", "birch"}));

  // An unknown context is an empty list, not an error.
  auto nothing = context_notebooks(vault_, "nope");
  ASSERT_TRUE(nothing);
  EXPECT_TRUE(nothing->empty());
}

TEST_F(NotebookReaders, AnEditedNoteIsUntouchedAgainOnceItRegainsItsGeneratedText) {
  const std::string notebook = blank_notebook();
  const std::string note = first_note_of(notebook);
  ASSERT_TRUE(save_note(vault_, note, NotePatch{"Title", "Body", std::nullopt}, true));
  // Reads the provenance afresh on each call, so every check sees the latest save. A failed read
  // is reported and counts as not untouched.
  auto untouched = [&] {
    auto p = note_provenance(vault_, note);
    EXPECT_TRUE(p) << p.error().display();
    return p && p->untouched;
  };
  EXPECT_FALSE(untouched());  // written by the user
  // Sets the hash straight in the table, as if this exact title and body had been generated; the
  // text itself doesn't change, only the answer.
  must_exec(db(), "UPDATE exploration_notes SET generated_hash = '" + note_text_hash("Title", "Body") +
                      "' WHERE id = '" + note + "'");
  EXPECT_TRUE(untouched());
  // The absent title keeps "Title", so the body is the only difference from the hashed text.
  ASSERT_TRUE(save_note(vault_, note, NotePatch{std::nullopt, "Body, edited", std::nullopt}, false));
  EXPECT_FALSE(untouched());
  // Putting the old body back is enough: the answer depends on the current text, not on how many
  // saves came between.
  ASSERT_TRUE(save_note(vault_, note, NotePatch{std::nullopt, "Body", std::nullopt}, false));
  EXPECT_TRUE(untouched());
}

}  // namespace
}  // namespace mor
