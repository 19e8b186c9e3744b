/*
 * Checks how ranked candidates become hits, against a real vault holding one notebook. Each test
 * writes notes and, where needed, their cited sources, builds candidates by hand instead of
 * running a search, and passes them through complete. Expected times come from the base fixture,
 * which stamps notes with 9 and notebooks with 7, so a time taken from the wrong table shows.
 * Several tests compare the whole JSON text, which also fixes the order of the keys.
 */
#include "core/services/knowledge_search/knowledge_hits.h"

#include "core/records/note_hash.h"
#include "core/services/knowledge_search/knowledge_fixture.h"

namespace mor::testing {
namespace {

// Gives every test the notebook "nb", three contexts and two generations. Context c3 is linked to
// the notebook directly and c1 is named by both generations, while c2 appears only where a note
// cites it.
class KnowledgeHits : public KnowledgeTest {
 protected:
  void SetUp() override {
    KnowledgeTest::SetUp();
    must_exec(db(), R"(
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES
        ('c1', 'Marsh survey', 1, 1, 1), ('c2', 'Dune survey', 1, 1, 1), ('c3', 'Reef survey', 1, 1, 1);
    )");
    notebook("nb", "Survey notebook");
    must_exec(db(), "INSERT INTO exploration_contexts(id, exploration_id, context_id, created_at, updated_at) "
                    "VALUES ('l1', 'nb', 'c3', 1, 1)");
    must_exec(db(), "INSERT INTO exploration_generations(id, exploration_id, context_id, method, scope, status, "
                    "created_at, updated_at) VALUES ('g-old', 'nb', 'c1', 'm', 's', 'applied', 1, 1), "
                    "('g-new', 'nb', 'c1', 'm', 's', 'applied', 2, 2)");
  }
  // A thought source of a note, written by a generation, at a time.
  void cites(std::string_view note_id, std::string_view generation, std::string_view thought,
             std::optional<std::string_view> context, int64_t at) {
    // Shared by all calls in the process, so no two source rows get the same id, even for a
    // repeated thought.
    static int n = 0;
    auto stmt = db().prepare("INSERT INTO exploration_note_sources(id, note_id, generation_id, source_type, source_id, "
                             "context_id, created_at) VALUES (?1, ?2, ?3, 'entry', ?4, ?5, ?6)");
    ASSERT_TRUE(stmt);
    stmt->bind(1, "s" + std::to_string(++n)).bind(2, note_id).bind(3, generation).bind(4, thought);
    if (context) {
      stmt->bind(5, *context);
    } else {
      stmt->bind(5, sql::null);
    }
    stmt->bind(6, at);
    ASSERT_TRUE(stmt->run());
  }
  // Stores the hash of the text given here, not of the note's own text. Passing the note's current
  // title and body marks it as unedited; passing anything else makes it look changed since it was
  // generated.
  void generated(std::string_view note_id, std::string_view title, std::string_view body) {
    must_exec(db(), "UPDATE exploration_notes SET generated_hash = '" + note_text_hash(title, body) + "' WHERE id = '" +
                        std::string(note_id) + "'");
  }
  // The score is 1/32, which a double holds exactly, so it prints as 0.03125 in the JSON
  // comparisons.
  static KnowledgeCandidate candidate(std::optional<std::string> note_id, std::optional<std::string> excerpt = {},
                                      std::optional<int64_t> chunk = {}) {
    return {.chunk = chunk, .notebook_id = "nb", .note_id = std::move(note_id), .excerpt = std::move(excerpt),
            .score = 0.03125, .keyword = true};
  }
  // A failed call is recorded and gives an empty list, so tests check the size before they index
  // into it.
  std::vector<KnowledgeHit> complete(const std::vector<KnowledgeCandidate>& candidates,
                                     const std::optional<std::set<std::string>>& allowed = std::nullopt) {
    auto title_of = [this](std::string_view id) { return notebook_title_of(db(), id); };
    auto hits = complete_knowledge_hits(db(), candidates, title_of, allowed);
    EXPECT_TRUE(hits) << hits.error().display();
    return hits ? std::move(*hits) : std::vector<KnowledgeHit>{};
  }
};

TEST_F(KnowledgeHits, ExcerptsComeFromTheSnippetTheBestChunkOrTheTitle) {
  std::string big(300, 'x');
  note("snip", "nb", "Egrets", "white egret");
  note("meaning", "nb", "Herons", "  Grey\n\n  heron   stands\tstill  ");
  note("long", "nb", "Long", big);
  note("titled", "nb", "Only a title", "");
  // The blank title makes the body's first line stand in, cut from 95 letters to 90. The excerpt
  // has room for 260, so its 95 letters and " second line", 107 characters in all, stay whole.
  note("blank", "nb", "  ", "\n  " + std::string(95, 'b') + "  \nsecond line");
  // A split note: the chunk with ordinal 1 is the second half.
  std::string para1(1000, 'p'), para2(900, 'q');
  note("split", "nb", "Split", para1 + "\n\n" + para2);

  auto hits = complete({candidate("snip", "white «egret»"), candidate("meaning"), candidate("long"),
                        candidate("titled"), candidate("blank"), candidate("split", std::nullopt, 1),
                        candidate("split", std::nullopt, 7)});
  ASSERT_EQ(hits.size(), 7u);
  EXPECT_EQ(hits[0].excerpt, "white «egret»");
  EXPECT_EQ(hits[1].excerpt, "Grey heron stands still");
  EXPECT_EQ(hits[2].excerpt, std::string(260, 'x') + "…");
  EXPECT_EQ(hits[3].excerpt, "Only a title");
  EXPECT_EQ(hits[4].note_title, std::string(90, 'b') + "…");
  EXPECT_EQ(hits[4].excerpt, std::string(95, 'b') + " second line");
  EXPECT_EQ(hits[5].excerpt, para2.substr(0, 260) + "…");
  // No chunk of that ordinal: the note's title.
  EXPECT_EQ(hits[6].excerpt, "Split");
  EXPECT_EQ(hits[0].note_title, "Egrets");
  EXPECT_EQ(hits[0].notebook_title, "Survey notebook");
  EXPECT_EQ(hits[0].updated_at, 9);
}

// Eight rows of the newer generation hold seven distinct thoughts, and the one row of the older
// generation must not show up.
TEST_F(KnowledgeHits, CitedThoughtsAreTheLatestGenerationsEachCountedOnce) {
  note("n", "nb", "Cited", "text");
  cites("n", "g-old", "old-thought", "c1", 1);
  // Odd numbers cite c1 and even ones c2, at times 11 to 17, so the order by time is t1 to t7.
  for (int i = 1; i <= 7; ++i) cites("n", "g-new", "t" + std::to_string(i), i % 2 ? "c1" : "c2", 10 + i);
  // At time 30 this is the latest source row, yet t1 keeps its first place and is counted once.
  cites("n", "g-new", "t1", "c1", 30);  // the same thought again
  // With the hash equal to that of the current text, the note names its contexts.
  generated("n", "Cited", "text");
  auto hits = complete({candidate("n")});
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].thoughts_total, 7);
  ASSERT_EQ(hits[0].thoughts.size(), 5u);
  EXPECT_EQ(hits[0].thoughts[0].thought_id, "t1");
  EXPECT_EQ(hits[0].thoughts[4].thought_id, "t5");
  EXPECT_EQ(hits[0].context_ids, (std::vector<std::string>{"c1", "c2"}));
  EXPECT_EQ(knowledge_hit_json(hits[0]).dump(),
            R"({"notebook_id":"nb","notebook_title":"Survey notebook","note_id":"n","note_title":"Cited",)"
            R"("excerpt":"text","score":0.03125,"keyword":true,"semantic":false,"context_ids":["c1","c2"],)"
            R"("thoughts":[{"thought_id":"t1","context_id":"c1"},{"thought_id":"t2","context_id":"c2"},)"
            R"({"thought_id":"t3","context_id":"c1"},{"thought_id":"t4","context_id":"c2"},)"
            R"({"thought_id":"t5","context_id":"c1"}],"thoughts_total":7,"updated_at":9})");

  // Only the allowed contexts, and the thoughts cited from them.
  hits = complete({candidate("n")}, std::set<std::string>{"c2"});
  // Only t2, t4 and t6 come from c2.
  EXPECT_EQ(hits[0].thoughts_total, 3);
  EXPECT_EQ(hits[0].context_ids, (std::vector<std::string>{"c2"}));
}

// Editing takes away the contexts but not the citations. The second note has neither hash nor
// sources, so it shows what a note written by hand gives: no contexts and no thoughts.
TEST_F(KnowledgeHits, AnEditedGeneratedNoteKeepsItsThoughtsButNamesNoContexts) {
  note("gen", "nb", "Generated", "as written");
  cites("gen", "g-new", "t1", "c1", 5);
  generated("gen", "Generated", "other text");  // the text has changed since
  note("own", "nb", "Own", "user text");
  auto hits = complete({candidate("gen"), candidate("own")});
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_TRUE(hits[0].context_ids.empty());
  EXPECT_EQ(hits[0].thoughts_total, 1);
  EXPECT_TRUE(hits[1].context_ids.empty());
  EXPECT_EQ(hits[1].thoughts_total, 0);
}

// The note's thought t1 must not leak into the title hit. Of the two contexts expected, c3 comes
// from the direct link made in SetUp, without any note citing it.
TEST_F(KnowledgeHits, ANotebookTitleHitShowsTheNotebooksContextsAndNoThoughts) {
  note("gen", "nb", "Generated", "as written");
  cites("gen", "g-new", "t1", "c1", 5);
  auto hits = complete({candidate(std::nullopt, "«Survey» notebook")});
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(knowledge_hit_json(hits[0]).dump(),
            R"({"notebook_id":"nb","notebook_title":"Survey notebook","note_id":null,"note_title":"",)"
            R"("excerpt":"«Survey» notebook","score":0.03125,"keyword":true,"semantic":false,)"
            R"("context_ids":["c1","c3"],"thoughts":[],"thoughts_total":0,"updated_at":7})");
  // Restricting to c3 drops c1, and a candidate without a snippet gives an empty excerpt, not the
  // title.
  hits = complete({candidate(std::nullopt)}, std::set<std::string>{"c3"});
  EXPECT_EQ(hits[0].context_ids, (std::vector<std::string>{"c3"}));
  EXPECT_EQ(hits[0].excerpt, "");
}

TEST_F(KnowledgeHits, ANoteGoneSinceItWasRankedGivesNoHit) {
  note("kept", "nb", "Kept", "x");
  note("gone", "nb", "Gone", "y");
  // The row stays with a deletion time set, as if the note had been deleted between ranking and
  // completion.
  must_exec(db(), "UPDATE exploration_notes SET deleted_at = 3 WHERE id = 'gone'");
  // The gone note comes first, so this also shows that skipping it does not stop the candidates
  // after it.
  auto hits = complete({candidate("gone"), candidate("kept")});
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].note_id, "kept");
  // A notebook that cannot be loaded ends the call.
  KnowledgeCandidate missing = candidate("n");
  // A missing note is skipped, but a missing notebook is an error for the whole call, even though
  // the note id is unknown as well.
  missing.notebook_id = "no-such-notebook";
  EXPECT_FALSE(complete_knowledge_hits(db(), {missing}, [](std::string_view) { return std::nullopt; }, std::nullopt));
}

TEST_F(KnowledgeHits, TheTitleLookupDecidesTheNotebookTitle) {
  note("n", "nb", "N", "x");
  EXPECT_EQ(notebook_title_of(db(), "no-such-notebook"), std::nullopt);
  // Called directly because complete always uses the stored title. The notebook does have one
  // here, so the null title can come only from the lookup.
  auto hits = complete_knowledge_hits(db(), {candidate("n")}, [](std::string_view) { return std::nullopt; }, std::nullopt);
  ASSERT_TRUE(hits);
  EXPECT_EQ(knowledge_hit_json((*hits)[0])["notebook_title"], nullptr);
  // A copy of a real hit with only its score changed.
  KnowledgeHit odd = (*hits)[0];
  odd.score = std::numeric_limits<double>::infinity();
  EXPECT_EQ(knowledge_hit_json(odd)["score"], nullptr);
}

}  // namespace
}  // namespace mor::testing
