/*
 * Checks the two counts against notes and chunk rows inserted straight into the tables, with no
 * pass run. One test compares the SQL text test with what chunking yields, note by note; the other
 * stores chunk rows with chosen ordinals, models and revs and checks which of them make a section
 * indexed. Both rely on the three notebooks that SetUp inserts.
 */
#include "core/services/knowledge/index_counts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/services/knowledge/chunk_note_text.h"
#include "core/testing/vault_test.h"

namespace mor {
namespace {

class KnowledgeIndexCountsTest : public testing::VaultTest {
 protected:
  void SetUp() override {
    VaultTest::SetUp();
    // Only 'kb' can hold sections, since 'gone' has a deleted_at and 'loose' no destination. Its
    // rev 3 is the notebook rev that a current chunk row has to carry.
    testing::must_exec(db(), R"(
      INSERT INTO explorations(id, title, created_at, updated_at, destination, deleted_at, rev) VALUES
        ('kb', 'Plans', 1, 1, 'knowledge', NULL, 3),
        ('gone', 'Gone', 1, 1, 'knowledge', 9, 1),
        ('loose', 'Loose', 1, 1, NULL, NULL, 1);
    )");
  }
  void note(const std::string& id, const std::string& notebook, const std::string& title, const std::string& body,
            bool deleted = false) {
    // Each note is stored at rev 2, so in 'kb' a chunk row is current with note rev 2 and notebook
    // rev 3.
    auto st = db().prepare(
        "INSERT INTO exploration_notes(id, exploration_id, title, body, position, created_at, updated_at, "
        "deleted_at, rev) VALUES (?1, ?2, ?3, ?4, 0, 1, 1, ?5, 2)");
    ASSERT_TRUE(st);
    st->bind(1, id).bind(2, notebook).bind(3, title).bind(4, body);
    if (deleted) {
      st->bind(5, int64_t{7});
    } else {
      st->bind(5, sql::null);
    }
    ASSERT_TRUE(st->run());
  }
  void chunk_row(const std::string& note_id, int ordinal, const std::string& model, int note_rev, int notebook_rev) {
    testing::must_exec(db(), "INSERT INTO knowledge_chunks VALUES ('" + note_id + "', " + std::to_string(ordinal) +
                                 ", 'kb', " + std::to_string(note_rev) + ", " + std::to_string(notebook_rev) +
                                 ", 'h', '" + model + "', 1, x'00000000', 1)");
  }
  KnowledgeIndexCounts counts(std::string_view model) {
    auto c = knowledge_index_counts(db(), model);
    EXPECT_TRUE(c) << c.error().display();
    return c.value_or(KnowledgeIndexCounts{});
  }
};

TEST_F(KnowledgeIndexCountsTest, ASectionIsANoteThatChunkingGivesAChunk) {
  struct NoteCase {
    const char* id;
    const char* title;
    const char* body;
  };
  // Blanks, line feeds and other Unicode white space make no section; a zero-width space is not white space.
  std::vector<NoteCase> cases = {
      {"titled", "Trip", ""},        {"text", "", "Pack light."},          {"blanks", "  ", "   "},
      {"line-feeds", "", "\n\n\n"},  {"wide", "\u00a0", "\u3000\u2028\r\n"}, {"zero-width", "", "\u200b"},
      {"both", "Trip", "Pack"},
  };
  int64_t expected = 0;
  for (const auto& c : cases) {
    note(c.id, "kb", c.title, c.body);
    bool has_chunk = !chunk_note_text("Plans", c.title, c.body).empty();
    expected += has_chunk ? 1 : 0;
    // The same note is put to has_text, so that a difference between the chunker and the SQL shows
    // up under the note's id.
    int64_t tested = count(std::string("SELECT has_text(title) OR has_text(body) FROM exploration_notes WHERE id = '") +
                           c.id + "'");
    EXPECT_EQ(tested == 1, has_chunk) << c.id;
  }
  // The four are titled, text, zero-width and both. The fixed number catches the chunker and
  // has_text being wrong in the same way.
  EXPECT_EQ(expected, 4);
  // Only live notes of live notebooks filed in Knowledge count.
  note("deleted", "kb", "Gone", "x", true);
  note("in-deleted", "gone", "Trip", "x");
  note("unfiled", "loose", "Trip", "x");
  auto c = counts("");
  EXPECT_EQ(c.sections, expected);
  EXPECT_EQ(c.indexed, 0);
  EXPECT_EQ(c.pending(), expected);
}

TEST_F(KnowledgeIndexCountsTest, IndexedCountsCurrentFirstChunksOfTheModel) {
  note("a", "kb", "A", "one");  // rev 2 in notebook rev 3
  note("b", "kb", "B", "two");
  note("c", "kb", "C", "three");
  note("d", "kb", "D", "four");
  note("e", "kb", "", "\n");  // no section, whatever rows it has
  chunk_row("a", 0, "m", 2, 3);
  chunk_row("b", 0, "m", 1, 3);  // an older note rev
  chunk_row("c", 0, "m", 2, 2);  // an older notebook title
  chunk_row("d", 1, "m", 2, 3);  // no chunk 0
  chunk_row("e", 0, "m", 2, 3);
  chunk_row("b", 1, "m", 2, 3);
  // Only 'a' counts: the row of 'b' at ordinal 1 is current, but does not make up for its outdated
  // chunk 0.
  EXPECT_EQ(counts("m").indexed, 1);
  EXPECT_EQ(counts("m").sections, 4);
  EXPECT_EQ(counts("other").indexed, 0);
  EXPECT_EQ(counts("").indexed, 0);
}

}  // namespace
}  // namespace mor
