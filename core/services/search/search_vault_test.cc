/*
 * Runs global search against a vault whose rows cover the states the filters tell apart: live,
 * finished, archived, deleted, dismissed, and notebooks in and out of knowledge. The fixture
 * inserts them before each test, nearly all holding the word lantern, so one query shows which
 * rows each statement lets through. Results are compared as id strings or as JSON hits, which also
 * checks the mappers against the column order of the statements. Tests add or change rows of their
 * own where the shared ones aren't enough.
 */
#include "core/services/search/search_vault.h"

#include <string>
#include <vector>

#include "core/records/note_hash.h"
#include "core/services/search/search_json.h"
#include "core/testing/vault_test.h"

namespace mor::testing {
namespace {

// This has 103 characters, so a title made from it is cut at 90, in the middle of "blacken".
constexpr std::string_view kLongFirstLine =
    "Lantern wicks need trimming before the harbor festival because the old ones smoke and blacken the glass";

class SearchVaultTest : public VaultTest {
 protected:
  void SetUp() override {
    VaultTest::SetUp();
    // Each updated_at is a different number, so a time taken from the wrong row or column shows.
    // The checkpoint has created_at 51 and updated_at 99, and its hit must carry 51. The long line
    // stands behind blanks or a line break in e-live, r-bare and n-blank, so their titles must
    // skip to the first non-empty line.
    must_exec(db(), R"(
      INSERT INTO contexts(id, title, description, last_active_at, created_at, updated_at) VALUES
        ('c-live', 'Harbor lights', 'the lantern plan', 1, 1, 11);
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, finished) VALUES
        ('c-done', 'Lantern repair', 1, 1, 12, 'completed');
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, archived_at) VALUES
        ('c-arch', 'Shed of lanterns', 1, 1, 13, 5);
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, deleted_at) VALUES
        ('c-gone', 'Lantern dropped', 1, 1, 14, 5);
      INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) VALUES
        ('e-live', 'c-live', 'question', '  )" + std::string(kLongFirstLine) + R"(' || char(10) || 'more', 1, 21),
        ('e-arch', 'c-arch', 'fact', 'A lantern in the shed', 1, 22),
        ('e-gone', 'c-gone', 'fact', 'A lantern of a dropped context', 1, 23);
      INSERT INTO captures(id, raw_text, created_at, updated_at, triage_state) VALUES
        ('k-inbox', 'Buy lantern oil', 1, 31, 'inbox'),
        ('k-filed', 'Lantern hooks filed', 1, 32, 'filed'),
        ('k-dismissed', 'Lantern idea put away', 1, 33, 'dismissed');
      INSERT INTO refs(id, context_id, kind, title, locator, created_at, updated_at) VALUES
        ('r-titled', 'c-live', 'url', 'Lantern suppliers', 'https://example.invalid/a', 1, 41),
        ('r-bare', 'c-live', 'text', '', char(10) || '  )" + std::string(kLongFirstLine) + R"(', 1, 42);
      INSERT INTO checkpoints(id, context_id, kind, note, snapshot, snapshot_version, created_at, updated_at) VALUES
        ('p-live', 'c-live', 'manual', 'Before the lantern test', '{}', 1, 51, 99);
      INSERT INTO explorations(id, title, destination, created_at, updated_at) VALUES
        ('nb-k', 'Lantern notebook', 'knowledge', 1, 61),
        ('nb-out', 'Lantern drafts', NULL, 1, 62);
      INSERT INTO exploration_notes(id, exploration_id, title, body, position, created_at, updated_at, origin_kind) VALUES
        ('n-titled', 'nb-k', 'Lantern care', 'Trim often', 0, 1, 71, 'user'),
        ('n-blank', 'nb-k', '   ', char(10) || ')" + std::string(kLongFirstLine) + R"(', 1, 1, 72, 'assistant'),
        ('n-out', 'nb-out', 'Lantern draft note', 'x', 0, 1, 73, 'user');
    )");
  }

  // A failed search marks the test as failed and yields empty lists, so the caller can go on.
  SearchResults search(std::string_view query, std::optional<int64_t> limit = std::nullopt, bool archived = false) {
    auto r = search_vault(vault_, query, limit, archived);
    EXPECT_TRUE(r) << r.error().display();
    return r ? std::move(*r) : SearchResults{};
  }
  // Ids stay in hit order, so comparing this string checks ranking and count as well as content.
  static std::string ids(const std::vector<SearchHit>& hits) {
    std::string out;
    for (const SearchHit& h : hits) out += (out.empty() ? "" : " ") + h.id;
    return out;
  }
  static std::string all_ids(const SearchResults& r) {
    return ids(r.contexts) + " | " + ids(r.entries) + " | " + ids(r.captures) + " | " + ids(r.references) + " | " +
           ids(r.checkpoints) + " | " + ids(r.notes);
  }
  // The hit's JSON without its snippet, which the snippet test looks at on its own.
  static std::string without_snippet(const SearchHit& hit) {
    OrderedJson j = search_hit_json(hit);
    j.erase("snippet");
    return j.dump();
  }
  // The pointer aims into the given list, which must outlive it; null when no hit has the id.
  static const SearchHit* find(const std::vector<SearchHit>& hits, std::string_view id) {
    for (const SearchHit& h : hits)
      if (h.id == id) return &h;
    return nullptr;
  }
};

TEST_F(SearchVaultTest, EachKindOfRowMapsToItsHit) {
  SearchResults r = search("lantern");
  // The title expected for the three rows built from the long line. substr counts bytes, which
  // equal characters here because the text is ASCII.
  const std::string cut = std::string(kLongFirstLine.substr(0, 90)) + "…";
  struct Row {
    const std::vector<SearchHit>* list;
    std::string id;
    std::string json;
  };
  // Each object is compared as text, so key order and nulls count. A context names itself in
  // context_id but has no context_title, a checkpoint takes its context's title as its own, and
  // notebook_id is set for notebooks and notes alone.
  const std::vector<Row> rows = {
      {&r.contexts, "c-live",
       R"({"entity_type":"context","id":"c-live","context_id":"c-live","context_title":null,"title":"Harbor lights","kind":null,"updated_at":11,"notebook_id":null})"},
      {&r.contexts, "c-done",
       R"({"entity_type":"context","id":"c-done","context_id":"c-done","context_title":null,"title":"Lantern repair","kind":"completed","updated_at":12,"notebook_id":null})"},
      {&r.entries, "e-live",
       R"({"entity_type":"entry","id":"e-live","context_id":"c-live","context_title":"Harbor lights","title":")" + cut +
           R"(","kind":"question","updated_at":21,"notebook_id":null})"},
      {&r.captures, "k-inbox",
       R"({"entity_type":"capture","id":"k-inbox","context_id":null,"context_title":null,"title":"Buy lantern oil","kind":"inbox","updated_at":31,"notebook_id":null})"},
      {&r.captures, "k-filed",
       R"({"entity_type":"capture","id":"k-filed","context_id":null,"context_title":null,"title":"Lantern hooks filed","kind":"filed","updated_at":32,"notebook_id":null})"},
      {&r.references, "r-titled",
       R"({"entity_type":"ref","id":"r-titled","context_id":"c-live","context_title":"Harbor lights","title":"Lantern suppliers","kind":"url","updated_at":41,"notebook_id":null})"},
      {&r.references, "r-bare",
       R"({"entity_type":"ref","id":"r-bare","context_id":"c-live","context_title":"Harbor lights","title":")" + cut +
           R"(","kind":"text","updated_at":42,"notebook_id":null})"},
      {&r.checkpoints, "p-live",
       R"({"entity_type":"checkpoint","id":"p-live","context_id":"c-live","context_title":"Harbor lights","title":"Harbor lights","kind":"manual","updated_at":51,"notebook_id":null})"},
      {&r.notes, "nb-k",
       R"({"entity_type":"exploration","id":"nb-k","context_id":null,"context_title":null,"title":"Lantern notebook","kind":"notebook","updated_at":61,"notebook_id":"nb-k"})"},
      {&r.notes, "n-titled",
       R"({"entity_type":"exploration_note","id":"n-titled","context_id":null,"context_title":"Lantern notebook","title":"Lantern care","kind":"user","updated_at":71,"notebook_id":"nb-k"})"},
      {&r.notes, "n-blank",
       R"({"entity_type":"exploration_note","id":"n-blank","context_id":null,"context_title":"Lantern notebook","title":")" + cut +
           R"(","kind":"assistant","updated_at":72,"notebook_id":"nb-k"})"},
  };
  for (const Row& row : rows) {
    const SearchHit* hit = find(*row.list, row.id);
    ASSERT_NE(hit, nullptr) << row.id;
    EXPECT_EQ(without_snippet(*hit), row.json) << row.id;
  }
  // Exactly these, and the notebook ahead of its notes.
  EXPECT_EQ(r.contexts.size(), 2u);
  EXPECT_EQ(ids(r.notes), "nb-k n-titled n-blank");
  // e-arch sits in an archived context, e-gone in a deleted one and k-dismissed is dismissed, so
  // all three are missing.
  EXPECT_EQ(ids(r.entries) + " | " + ids(r.captures), "e-live | k-inbox k-filed");
}

TEST_F(SearchVaultTest, SnippetsMarkTheHitWordsAndCutLongText) {
  SearchResults r = search("oil");
  ASSERT_EQ(r.captures.size(), 1u);
  EXPECT_EQ(r.captures[0].snippet, "Buy lantern «oil»");
  // The entry has 18 tokens, the long line's 17 and "more". The snippet holds the first 16, so
  // "glass" and "more" fall away and the cut sign stands at the end only.
  r = search("festival");
  ASSERT_EQ(r.entries.size(), 1u);
  // At most 16 tokens, the cut marked.
  EXPECT_EQ(r.entries[0].snippet,
            "  Lantern wicks need trimming before the harbor «festival» because the old ones smoke and blacken the…");
}

TEST_F(SearchVaultTest, TheArchiveSwitchTurnsTheFiltersAround) {
  SearchResults live = search("lantern");
  SearchResults archive = search("lantern", std::nullopt, true);
  // A finished context still counts as live. c-done holds the word in its title and c-live only in
  // its description, and the title match ranks first.
  EXPECT_EQ(ids(live.contexts), "c-done c-live");
  EXPECT_EQ(ids(archive.contexts), "c-arch");
  EXPECT_EQ(ids(archive.entries), "e-arch");
  EXPECT_EQ(ids(archive.captures), "k-dismissed");
  // The fixture's references and checkpoint all belong to c-live, which isn't archived.
  EXPECT_EQ(ids(archive.references) + ids(archive.checkpoints), "");
  // The Archive holds no notebooks.
  EXPECT_TRUE(archive.notes.empty());
  // A thought in a deleted context is found by neither.
  EXPECT_EQ(find(live.entries, "e-gone"), nullptr);
  EXPECT_EQ(find(archive.entries, "e-gone"), nullptr);
  EXPECT_EQ(find(live.entries, "e-arch"), nullptr);
}

TEST_F(SearchVaultTest, NotebooksOutsideKnowledgeAreNeverFound) {
  SearchResults r = search("drafts");
  EXPECT_TRUE(r.notes.empty());
  // This query aims at the note's own title, yet the note is still judged by its notebook's
  // destination.
  r = search("draft note");
  EXPECT_TRUE(r.notes.empty());
  // Only the destination changes, and the same rows are then found, so it was the filter that kept
  // them out. As a prefix, "draft" matches both "drafts" and "draft".
  must_exec(db(), "UPDATE explorations SET destination = 'knowledge' WHERE id = 'nb-out'");
  EXPECT_EQ(ids(search("draft").notes), "nb-out n-out");
}

TEST_F(SearchVaultTest, EveryQueryGetsTheLimitSoNotesHoldUpToTwice) {
  // Ten of each kind go beyond the default limit of 8. All ten notes belong to nb0, so the limit
  // is seen to count notes, not notebooks.
  for (int i = 0; i < 10; ++i) {
    std::string n = std::to_string(i);
    must_exec(db(), "INSERT INTO explorations(id, title, destination, created_at, updated_at) VALUES ('nb" + n +
                        "', 'Beacon book " + n + "', 'knowledge', 1, 1)");
    must_exec(db(), "INSERT INTO exploration_notes(id, exploration_id, title, body, position, created_at, updated_at) "
                    "VALUES ('nt" + n + "', 'nb0', 'Beacon " + n + "', 'x', " + n + ", 1, 1)");
    must_exec(db(), "INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) VALUES ('b" + n +
                        "', 'c-live', 'fact', 'Beacon " + n + "', 1, 1)");
  }
  SearchResults r = search("beacon");
  EXPECT_EQ(r.entries.size(), 8u);
  EXPECT_EQ(r.notes.size(), 16u);
  // Places 0 to 7 hold the notebooks and 8 to 15 the notes, each group cut by its own limit.
  EXPECT_EQ(r.notes[7].entity_type, EntityType::Exploration);
  EXPECT_EQ(r.notes[8].entity_type, EntityType::ExplorationNote);
  r = search("beacon", 3);
  EXPECT_EQ(r.entries.size(), 3u);
  EXPECT_EQ(r.notes.size(), 6u);
  r = search("beacon", 0);
  EXPECT_EQ(r.entries.size() + r.notes.size(), 0u);
  // SQLite reads a negative LIMIT as no limit, so all ten entries come back, and ten notebooks
  // with ten notes.
  r = search("beacon", -1);
  EXPECT_EQ(r.entries.size(), 10u);
  EXPECT_EQ(r.notes.size(), 20u);
}

TEST_F(SearchVaultTest, AGeneratedNoteShowsItsOriginWordOnceEdited) {
  // The stored hash is that of the note's present title and body, so the hit's kind is "generated"
  // and not the stored origin word "assistant".
  must_exec(db(), "INSERT INTO exploration_notes(id, exploration_id, title, body, position, created_at, updated_at, "
                  "origin_kind, generated_hash) VALUES ('n-gen', 'nb-k', 'Wick lengths', 'Keep them short', 5, 1, 1, "
                  "'assistant', '" + note_text_hash("Wick lengths", "Keep them short") + "')");
  // n-blank matches too, through "wicks", so the note is looked up by id and not by place.
  SearchResults before = search("wick");
  const SearchHit* hit = find(before.notes, "n-gen");
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->kind, "generated");
  // Only the body changes while the stored hash stays, so the mismatch between them is the sole
  // sign of the edit.
  must_exec(db(), "UPDATE exploration_notes SET body = 'Keep them shorter' WHERE id = 'n-gen'");
  SearchResults after = search("wick");
  hit = find(after.notes, "n-gen");
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->kind, "assistant");
}

TEST_F(SearchVaultTest, EveryWordMustMatchAsAPrefix) {
  must_exec(db(), R"(INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) VALUES
      ('t-all', 'c-live', 'fact', 'abacus cargo 1234', 1, 1),
      ('t-two', 'c-live', 'fact', 'abacus 1234', 1, 1),
      ('t-hyphen', 'c-live', 'fact', 'ab-c 12', 1, 1),
      ('t-none', 'c-live', 'fact', 'xab c12', 1, 1))");
  // The match text is "ab"* "c"* "12"*. "abacus cargo 1234" has a word for each, while "abacus
  // 1234" has none for c. In "xab c12" the c is found, but ab and 12 stand inside words, where a
  // prefix query doesn't look.
  SearchResults r = search("ab-c 12");
  EXPECT_NE(find(r.entries, "t-all"), nullptr);
  EXPECT_NE(find(r.entries, "t-hyphen"), nullptr);
  EXPECT_EQ(find(r.entries, "t-two"), nullptr);
  EXPECT_EQ(find(r.entries, "t-none"), nullptr);
  EXPECT_EQ(r.entries.size(), 2u);
}

TEST_F(SearchVaultTest, SearchTextNeverReachesTheMatchSyntax) {
  // These texts carry FTS5 syntax: quotes, stars, brackets, carets, operators and column filters.
  // Only success is checked, since leftover words such as NEAR or col become terms that must match
  // as well.
  for (std::string_view q : {"\"lantern", "lantern*", "lantern OR", "NEAR(lantern", "-lantern", "lantern AND NOT",
                             "^lantern", "lan\"tern", "col:lantern", "{title}: lantern", "(lantern"}) {
    auto r = search_vault(vault_, q, std::nullopt, false);
    EXPECT_TRUE(r) << q << ": " << r.error().display();
  }
  // OR is a word to match, not an operator: nothing holds "or" beside "lantern".
  EXPECT_EQ(all_ids(search("lantern OR festival")), " |  |  |  |  | ");
  // The minus sign merely separates words, so the search still finds oil.
  EXPECT_EQ(ids(search("-oil").captures), "k-inbox");
}

TEST_F(SearchVaultTest, AQueryWithoutLettersOrDigitsNeverTouchesTheVault) {
  // With a full-text table gone, any query that reached the vault would fail.
  must_exec(db(), "DROP TABLE contexts_fts");
  // This proves that the missing table is noticed: a real query fails now, so a success below
  // means that no statement ran.
  EXPECT_FALSE(search_vault(vault_, "lantern", std::nullopt, false));
  for (std::string_view q : {"-", "   ", "", "!?*\"()"}) {
    // Both settings must answer alike, because the check for an absent match text comes before the
    // statements are chosen.
    for (bool archived : {false, true}) {
      auto r = search_vault(vault_, q, std::nullopt, archived);
      ASSERT_TRUE(r) << q;
      EXPECT_EQ(search_results_json(*r).dump(),
                R"({"contexts":[],"entries":[],"captures":[],"references":[],"checkpoints":[],"notes":[]})");
    }
  }
}

}  // namespace
}  // namespace mor::testing
