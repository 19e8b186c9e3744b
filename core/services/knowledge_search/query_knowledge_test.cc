/*
 * Drives query_knowledge over a small fixture database and checks which notes and titles come
 * back, in what order and with what scores. The cases write notebooks, notes and vectors through
 * the fixture's helpers, search, and mostly compare the text order() makes of the hits: note ids,
 * with a title hit shown as # and its notebook id. A text without search terms, such as "!!!",
 * leaves the meaning half alone, and a search without a query vector leaves the words half alone.
 */
#include "core/services/knowledge_search/query_knowledge.h"

#include <cmath>
#include <set>

#include "core/services/knowledge/index_counts.h"
#include "core/services/knowledge_search/knowledge_fixture.h"
#include "core/services/knowledge_search/knowledge_fusion.h"
#include "core/services/knowledge_search/knowledge_parts.h"

namespace mor::testing {
namespace {

class QueryKnowledge : public KnowledgeTest {
 protected:
  void SetUp() override {
    KnowledgeTest::SetUp();
    // This title can itself be a hit, so a case that does not search for "field" or "notebook"
    // sees only its own notes and titles.
    notebook("nb", "Field notebook");
  }
  // Ids run from the prefix with 0 to the prefix with n - 1, so a second call in one case needs
  // another prefix or its ids would repeat.
  void fillers(int n, std::string_view prefix = "f") {
    for (int i = 0; i < n; ++i) {
      std::string id = std::string(prefix) + std::to_string(i);
      note(id, "nb", "Filler " + std::to_string(i), "nothing to see");
    }
  }
};

// Three terms normally ask for two matches, which only "both" has. "target" has zephyr alone and
// gets in by the rare-term rule; alpha and beta each match two notes, more than 25 / 20, so
// "alpha-only" and "beta-only" stay out.
TEST_F(QueryKnowledge, ARareTermFindsANoteAloneOnlyAmongTwentyOrMoreVisibleNotes) {
  note("target", "nb", "", "zephyr winds");
  note("both", "nb", "", "alpha beta");
  note("alpha-only", "nb", "", "alpha only");
  note("beta-only", "nb", "", "beta only");
  // 4 notes + 21 fillers = 25 visible: a term matching one note is rare (1 <= 25 / 20).
  fillers(21);
  EXPECT_EQ(order(query("zephyr alpha beta")), "both target");
  // With six of them hidden only 19 are visible, and no term is rare.
  auto hide_six = [](std::string_view, std::optional<std::string_view> note) {
    // Two-character filler ids are f0 to f9, of which f0 to f5 are refused: 25 - 6 = 19 stay
    // visible. A call without a note id is about a notebook title and is let through.
    return !note || !note->starts_with("f") || note->size() != 2 || (*note)[1] > '5';
  };
  EXPECT_EQ(count_visible_notes(db(), hide_six).value(), 19);
  EXPECT_EQ(order(query("zephyr alpha beta", std::nullopt, 50, hide_six)), "both");
}

// Only "words" and "body" count. The others are blank, white space including a no-break space,
// deleted, or in a notebook not filed in Knowledge. Both counters have to give 2, or the rare-term
// rule would work from another total than the index reports.
TEST_F(QueryKnowledge, TheRareTermRuleCountsTheNotesTheIndexCountsAsSections) {
  note("words", "nb", "Title", "");
  note("body", "nb", "", "text");
  note("blank", "nb", "  ", "   ");
  note("line-feeds", "nb", "\n", "\n\t\u00a0");
  note("deleted", "nb", "Gone", "x");
  must_exec(db(), "UPDATE exploration_notes SET deleted_at = 5 WHERE id = 'deleted'");
  notebook("away", "Not filed", false);
  note("away-note", "away", "Elsewhere", "x");
  auto sections = knowledge_index_counts(db(), "");
  ASSERT_TRUE(sections);
  EXPECT_EQ(count_visible_notes(db(), everything).value(), 2);
  EXPECT_EQ(sections->sections, 2);
}

// The boundary itself: with 2 + 17 = 19 notes one match is more than 19 / 20, and the twentieth
// note makes it 1 <= 20 / 20.
TEST_F(QueryKnowledge, NineteenNotesHaveNoRareTerm) {
  note("target", "nb", "", "zephyr winds");
  note("both", "nb", "", "alpha beta");
  fillers(17);
  EXPECT_EQ(count_visible_notes(db(), everything).value(), 19);
  EXPECT_EQ(order(query("zephyr alpha beta")), "both");
  fillers(1, "g");
  EXPECT_EQ(order(query("zephyr alpha beta")), "both target");
}

TEST_F(QueryKnowledge, NotesMustMatchMoreTermsTheMoreAreGiven) {
  note("m1", "nb", "", "tern");
  note("m2", "nb", "", "tern gull");
  note("m3", "nb", "", "tern gull skua");
  struct Case {
    std::string query;
    std::set<std::string> found;
  };
  const Case cases[] = {
      {"tern gull", {"m1", "m2", "m3"}},                          // 2 terms: one match is enough
      {"tern gull skua", {"m2", "m3"}},                            // 3 terms: two
      {"tern gull skua petrel auk loon", {"m3"}},                  // 6 terms: three
      {"tern", {"m1", "m2", "m3"}},                                // one term: no candidate set
      {"the tern of", {"m1", "m2", "m3"}},                         // stop words are not terms
  };
  for (const Case& c : cases) {
    std::set<std::string> found;
    // Dereferencing note_id needs every hit to be a note; a title hit has none, and the title of
    // nb holds none of these words.
    for (const auto& hit : query(c.query)) found.insert(*hit.note_id);
    EXPECT_EQ(found, c.found) << c.query;
  }
}

TEST_F(QueryKnowledge, AChunkAtTheThresholdIsFoundAndJustBelowIsNot) {
  note("at", "nb", "", "x");
  note("below", "nb", "", "y");
  vector("at", 0, scoring(0.5f));
  // nextafter gives the largest float under 0.5, so the case fails if the threshold becomes strict
  // or slips by a single step.
  vector("below", 0, scoring(std::nextafter(0.5f, 0.0f)));
  auto found = query("!!!", along_first_axis());
  ASSERT_EQ(order(found), "at");
  EXPECT_TRUE(found[0].semantic);
  EXPECT_FALSE(found[0].keyword);
  EXPECT_EQ(found[0].chunk, 0);
  EXPECT_EQ(found[0].excerpt, std::nullopt);
}

// The best chunk of "better" is its middle one, so keeping the first or the last would fail; "tie"
// has two equal chunks and must report chunk 0.
TEST_F(QueryKnowledge, EachNoteKeepsItsBestChunkAndTheFirstReadOnATie) {
  note("tie", "nb", "", "x");
  vector("tie", 0, scoring(0.75f));
  vector("tie", 1, scoring(0.75f));
  note("better", "nb", "", "y");
  vector("better", 0, scoring(0.6f));
  vector("better", 1, scoring(0.9f));
  vector("better", 2, scoring(0.7f));
  auto found = query("", along_first_axis());
  ASSERT_EQ(order(found), "better tie");
  EXPECT_EQ(found[0].chunk, 1);
  EXPECT_EQ(found[1].chunk, 0);
}

// Rank r in a half adds 1 / (60 + r). "both" has the word in its title too, so it leads by words
// as well as by meaning and earns 2 / 61, about 0.0328. Scores are compared exactly, which is why
// the sums are written out.
TEST_F(QueryKnowledge, ScoresAreFusedByReciprocalRank) {
  notebook("nb2", "Heron sightings");
  note("both", "nb", "Heron", "grey heron at dawn");
  note("words", "nb", "", "a heron again");
  note("meaning", "nb", "", "wading birds");
  vector("both", 0, scoring(0.9f));
  vector("meaning", 0, scoring(0.8f));
  auto found = query("heron", along_first_axis());
  ASSERT_EQ(order(found), "both meaning words #nb2");
  // Words rank 1 and meaning rank 1; meaning rank 2; words rank 2; a title at rank 1.
  EXPECT_EQ(found[0].score, 1.0 / 61.0 + 1.0 / 61.0);
  EXPECT_EQ(found[1].score, 1.0 / 62.0);
  EXPECT_EQ(found[2].score, 1.0 / 62.0);
  // A title earns half a share: 0.5 / 61 is about 0.0082, so even at rank 1 it falls behind a note
  // at rank 2 with about 0.0161.
  EXPECT_EQ(found[3].score, 0.5 / 61.0);
  EXPECT_TRUE(found[0].keyword && found[0].semantic);
  EXPECT_EQ(found[0].chunk, 0);
  EXPECT_EQ(found[0].excerpt, "«Heron»");
  EXPECT_EQ(found[3].excerpt, "«Heron» sightings");
  EXPECT_EQ(found[3].note_id, std::nullopt);
  EXPECT_EQ(found[3].notebook_id, "nb2");
  // Equal scores: note ids in byte order ("meaning" < "words").
  EXPECT_LT(*found[1].note_id, *found[2].note_id);
}

TEST_F(QueryKnowledge, EqualScoresPutATitleFirstThenNoteIdsThenNotebookIds) {
  auto entry = [](std::string nb, std::optional<std::string> n) {
    KnowledgeCandidate c;
    c.notebook_id = std::move(nb);
    c.note_id = std::move(n);
    c.score = 0.25;
    return c;
  };
  std::vector<KnowledgeCandidate> list = {entry("a", "n2"), entry("b", "n1"), entry("z", std::nullopt),
                                          entry("y", std::nullopt)};
  // The note id decides before the notebook id: n1 of notebook b comes ahead of n2 of notebook a.
  // Titles have no note id, so y and z go by notebook.
  std::sort(list.begin(), list.end(), ranks_before);
  EXPECT_EQ(order(list), "#y #z n1 n2");
  KnowledgeCandidate better = entry("q", "n9");
  better.score = 0.5;
  EXPECT_TRUE(ranks_before(better, list[0]));
  KnowledgeCandidate nan = entry("q", "n0");
  nan.score = std::nan("");
  EXPECT_TRUE(ranks_before(nan, better));  // a positive NaN is greatest in the total order
}

// Both titles match. "plovers" also has the found note p1, so its title is dropped; the only note
// of "other" does not match, so that title stays.
TEST_F(QueryKnowledge, ANotebookTitleGivesWayToItsFoundNotes) {
  notebook("plovers", "Plover counts");
  note("p1", "plovers", "", "ringed plover nest");
  notebook("other", "Plover myths");
  note("o1", "other", "", "nothing here");
  EXPECT_EQ(order(query("plover")), "p1 #other");
}

// The vectors that must be left out score 0.95 or 0.99 against 0.9 for "live", so one that slipped
// through would head the list.
TEST_F(QueryKnowledge, OnlyVectorsOfTheLiveRevisionsModelAndSizeTakePart) {
  note("live", "nb", "", "x");
  vector("live", 0, scoring(0.9f));
  struct Stale {
    std::string note;
    std::string model;
    int64_t dims;
    int64_t note_rev_shift;
    int64_t notebook_rev_shift;
  };
  // Each row spoils one property alone: note revision, notebook revision, model or vector size.
  const Stale stale[] = {
      {"old-note", std::string(kModel), 4, -1, 0},
      {"old-notebook", std::string(kModel), 4, 0, -1},
      {"other-model", "test/model@2", 4, 0, 0},
      {"other-size", std::string(kModel), 5, 0, 0},
  };
  for (const Stale& s : stale) {
    note(s.note, "nb", "", "y");
    vector(s.note, 0, scoring(0.95f, static_cast<size_t>(s.dims)), s.model, s.dims, s.note_rev_shift,
           s.notebook_rev_shift);
  }
  notebook("away", "Not filed", false);
  note("away-note", "away", "", "z");
  vector("away-note", 0, scoring(0.99f));
  note("deleted", "nb", "", "w");
  vector("deleted", 0, scoring(0.99f));
  must_exec(db(), "UPDATE exploration_notes SET deleted_at = 5 WHERE id = 'deleted'");
  EXPECT_EQ(order(query("", along_first_axis())), "live");
}

TEST_F(QueryKnowledge, AStoredVectorIsScoredOnlyOverTheFloatsItHolds) {
  const float query4[] = {1.0f, 2.0f, 3.0f, 4.0f};
  std::vector<float> stored = {1.0f, 1.0f, 1.0f, 1.0f};
  std::vector<unsigned char> bytes(16);
  std::memcpy(bytes.data(), stored.data(), 16);
  struct Case {
    size_t bytes;
    float score;
  };
  // The products are 1, 2, 3 and 4, so whole floats sum to 1, 3, 6 and 10: 15 bytes hold three
  // floats and give 6, 3 bytes hold none and give 0.
  const Case cases[] = {{16, 10.0f}, {15, 6.0f}, {12, 6.0f}, {9, 3.0f}, {4, 1.0f}, {3, 0.0f}, {0, 0.0f}};
  for (const Case& c : cases) {
    EXPECT_EQ(stored_vector_score(query4, std::span(bytes.data(), c.bytes)), c.score) << c.bytes;
  }
  // A query shorter than the stored vector reads only as many floats.
  EXPECT_EQ(stored_vector_score(std::span(query4, 2), bytes), 3.0f);

  // Through the search: a row whose blob is cut short is scored over what it holds.
  note("short", "nb", "", "x");
  // Seven bytes are one whole float and three stray bytes, though the row claims four dimensions.
  std::vector<unsigned char> cut(7);
  const float first = 0.8f;
  std::memcpy(cut.data(), &first, 4);
  cut[4] = cut[5] = cut[6] = 0x7f;
  raw_vector("short", 0, cut, kModel, 4);
  note("empty", "nb", "", "y");
  raw_vector("empty", 0, {}, kModel, 4);
  auto found = query("", along_first_axis(4, 0.0f));
  // "short" scores 0.8 from its one float; "empty" scores 0 and is still found with the 0.0f
  // passed above.
  EXPECT_EQ(order(found), "short empty");
}

// Each text carries an operator or a stray quote of the full-text query language, which could be a
// syntax error if passed on raw. The loop asks only for success; the last line checks that a hit
// survives.
TEST_F(QueryKnowledge, SearchTextNeverReachesTheMatchSyntax) {
  note("n", "nb", "Kestrel", "hovering");
  for (std::string_view q : {"\"kestrel", "kestrel*", "kestrel OR", "NEAR(kestrel", "-kestrel", "kes\"trel",
                             "title:kestrel", "kestrel AND NOT hovering", "^kestrel"}) {
    auto r = query_knowledge(db(), q, std::nullopt, 10, everything);
    EXPECT_TRUE(r) << q << ": " << r.error().display();
  }
  EXPECT_EQ(order(query("kestrel*")), "n");
}

TEST_F(QueryKnowledge, ARefusingPredicateAndNotesOutsideKnowledgeFindNothing) {
  note("n", "nb", "Osprey", "fishing");
  vector("n", 0, scoring(0.9f));
  auto refuse = [](std::string_view, std::optional<std::string_view>) { return false; };
  // The text matches the note by its words and nb by its title, and the vector matches too, so
  // only the predicate can empty the result.
  EXPECT_TRUE(query("osprey fishing field", along_first_axis(), 50, refuse).empty());
  notebook("away", "Osprey file", false);
  note("a", "away", "Osprey", "fishing");
  EXPECT_EQ(order(query("osprey")), "n");
  // Neither words nor a vector: nothing.
  EXPECT_TRUE(query("!!!").empty());
}

TEST_F(QueryKnowledge, TheLimitCutsTheFusedList) {
  for (int i = 0; i < 5; ++i) note("n" + std::to_string(i), "nb", "", "curlew " + std::to_string(i));
  EXPECT_EQ(query("curlew", std::nullopt, 3).size(), 3u);
  EXPECT_EQ(query("curlew", std::nullopt, 50).size(), 5u);
}

}  // namespace
}  // namespace mor::testing
