#include "core/services/knowledge_search/knowledge_search.h"

#include <cstring>
#include <functional>
#include <optional>

#include "core/services/knowledge_search/chunk_matrix.h"
#include "core/services/knowledge_search/held_notes.h"
#include "core/services/knowledge_search/knowledge_fixture.h"
#include "core/testing/test_embedder.h"
#include "core/vault/embedder_slot.h"
#include "core/vault/read_tx.h"

namespace mor::testing {
namespace {

class KnowledgeSearch : public KnowledgeTest {
 protected:
  void SetUp() override {
    KnowledgeTest::SetUp();
    notebook("nb", "Tide tables");
  }
  KnowledgeSearchReply search(std::string_view q, std::optional<uint64_t> limit = std::nullopt) {
    auto r = knowledge_search(vault_, q, limit);
    EXPECT_TRUE(r) << r.error().display();
    return r ? std::move(*r) : KnowledgeSearchReply{};
  }
  std::shared_ptr<TestEmbedder> load_model() {
    auto model = std::make_shared<TestEmbedder>(384);
    put_embedder(*vault_.embedder_slot, model);
    return model;
  }
  // The vector the model gives for `text`, stored as the note's chunk.
  void embedded(const TestEmbedder& model, std::string_view note_id, int64_t ordinal, std::string_view text) {
    auto v = model.embed_passages({std::string(text)});
    ASSERT_TRUE(v);
    vector(note_id, ordinal, (*v)[0], model.model_id());
  }
};

TEST_F(KnowledgeSearch, TheLimitIsHeldFromOneToFiftyAndIsTwelveWhenNotGiven) {
  EXPECT_EQ(knowledge_hit_limit(0), 1u);
  EXPECT_EQ(knowledge_hit_limit(100), 50u);
  EXPECT_EQ(knowledge_hit_limit(std::nullopt), 12u);
  EXPECT_EQ(knowledge_hit_limit(7), 7u);
  for (int i = 0; i < 60; ++i) note("n" + std::to_string(i), "nb", "Spring tide " + std::to_string(i), "x");
  EXPECT_EQ(search("spring", 0).hits.size(), 1u);
  EXPECT_EQ(search("spring", 100).hits.size(), 50u);
  EXPECT_EQ(search("spring").hits.size(), 12u);
}

TEST_F(KnowledgeSearch, ABlankQueryTouchesNeitherTheModelNorTheVault) {
  auto model = load_model();
  int queries = 0;
  model->on_query = [&](std::string_view) { ++queries; };
  must_exec(db(), "DROP TABLE exploration_notes_fts");
  EXPECT_FALSE(knowledge_search(vault_, "neap", std::nullopt));
  EXPECT_EQ(queries, 1);
  for (std::string_view q : {"", "   ", "\t\n"}) {
    auto r = knowledge_search(vault_, q, std::nullopt);
    ASSERT_TRUE(r) << r.error().display();
    EXPECT_EQ(knowledge_search_reply_json(*r).dump(), R"({"hits":[],"semantic":false,"pending":0})");
  }
  EXPECT_EQ(queries, 1);
}

TEST_F(KnowledgeSearch, WithoutAModelWordsAloneAnswerAndEverySectionIsPending) {
  note("a", "nb", "Ebb", "falling water");
  note("b", "nb", "", "rising water");
  note("empty", "nb", "", "");
  note("line-feed", "nb", "", "\n");  // white space only: no section
  KnowledgeSearchReply r = search("water");
  EXPECT_FALSE(r.semantic);
  EXPECT_EQ(r.pending, 2);
  EXPECT_EQ(r.hits.size(), 2u);
  for (const KnowledgeHit& hit : r.hits) EXPECT_FALSE(hit.semantic);
  // A model that fails to embed is no failure either.
  auto model = load_model();
  model->fail = true;
  EXPECT_FALSE(search("water").semantic);
  model->fail = false;
  model->wrong_length = 383;
  EXPECT_FALSE(search("water").semantic);
}

TEST_F(KnowledgeSearch, WithAModelMeaningTakesPartAndPendingCountsTheNotesWithoutVectors) {
  auto model = load_model();
  note("a", "nb", "Ebb", "falling water");
  note("b", "nb", "Flood", "rising water");
  note("c", "nb", "Slack", "still water");
  embedded(*model, "a", 0, "moon pull");
  // Another model's vector leaves the note pending.
  vector("b", 0, std::vector<float>(384, 0.05f), "other/model@1");
  KnowledgeSearchReply r = search("  moon pull ");
  EXPECT_TRUE(r.semantic);
  EXPECT_EQ(r.pending, 2);
  ASSERT_EQ(r.hits.size(), 1u);
  EXPECT_EQ(r.hits[0].note_id, "a");
  EXPECT_TRUE(r.hits[0].semantic);
  EXPECT_FALSE(r.hits[0].keyword);
  // Found by meaning only: the chunk's text, not a snippet.
  EXPECT_EQ(r.hits[0].excerpt, "falling water");
  EXPECT_EQ(r.hits[0].score, 1.0 / 61.0);
}

TEST_F(KnowledgeSearch, TheQueryIsEmbeddedBeforeAnyConnectionIsLocked) {
  auto model = load_model();
  note("a", "nb", "Ebb", "water");
  bool reader_free = false, writer_free = false;
  model->on_query = [&](std::string_view text) {
    EXPECT_EQ(text, "ebb tide");  // trimmed
    if (vault_.shared->reader_mutex.try_lock()) {
      reader_free = true;
      vault_.shared->reader_mutex.unlock();
    }
    if (vault_.shared->writer_mutex.try_lock()) {
      writer_free = true;
      vault_.shared->writer_mutex.unlock();
    }
  };
  EXPECT_TRUE(search(" ebb tide ").semantic);
  EXPECT_TRUE(reader_free);
  EXPECT_TRUE(writer_free);
}

// The revisions and counts a search holds between searches are read again after
// every recorded change and every index write told to the slot.
TEST_F(KnowledgeSearch, WhatIsHeldOfTheNotesFollowsRecordedChangesAndToldIndexWrites) {
  auto model = load_model();
  note("a", "nb", "Ebb", "falling water");
  note("b", "nb", "Flood", "rising water");
  embedded(*model, "a", 0, "moon pull");
  KnowledgeSearchReply first = search("moon pull");
  EXPECT_EQ(first.pending, 1);
  ASSERT_EQ(first.hits.size(), 1u);

  struct Step {
    const char* what;
    std::function<void()> change;
    int64_t pending;
    size_t hits;
  } steps[] = {
      {"an index write, told",
       [&] {
         embedded(*model, "b", 0, "tide gauge");
         tell_index_writes(*vault_.embedder_slot);
       },
       0, 1},
      {"a note left, the change recorded",
       [&] {
         must_exec(db(), "UPDATE exploration_notes SET deleted_at = 20 WHERE id = 'a'");
         must_exec(db(), "INSERT INTO change_log(entity_type, entity_id, op, rev, at) "
                         "VALUES ('exploration_note', 'a', 'delete', 2, 20)");
       },
       0, 0},
      {"a new note, the change recorded",
       [&] {
         note("c", "nb", "Slack", "still water");
         must_exec(db(), "INSERT INTO change_log(entity_type, entity_id, op, rev, at) "
                         "VALUES ('exploration_note', 'c', 'put', 1, 21)");
       },
       1, 0},
      {"a rebuild's drop",
       [&] {
         must_exec(db(), "DELETE FROM knowledge_chunks");
         drop_chunk_matrix(*vault_.embedder_slot);
       },
       2, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    KnowledgeSearchReply r = search("moon pull");
    EXPECT_EQ(r.pending, step.pending);
    EXPECT_EQ(r.hits.size(), step.hits);
  }
}

// What a search works out of the matrix's rows is tied to the rows it was worked out for: rows a refresh
// brings are scored by the next search even while the revisions held of the notes stay the same.
TEST_F(KnowledgeSearch, RowsARefreshBringsAreScoredByTheNextSearch) {
  auto model = load_model();
  note("a", "nb", "Ebb", "falling water");
  note("b", "nb", "Flood", "rising water");
  embedded(*model, "a", 0, "moon pull");
  ASSERT_EQ(search("moon pull").hits.size(), 1u);
  embedded(*model, "b", 0, "moon pull");
  embedded(*model, "b", 1, "moon pull again");
  ASSERT_TRUE(refresh_chunk_matrix(*vault_.embedder_slot, db(), model->model_id(), {"b"}));
  KnowledgeSearchReply r = search("moon pull");
  ASSERT_EQ(r.hits.size(), 2u);
  for (const KnowledgeHit& hit : r.hits) EXPECT_TRUE(hit.semantic) << *hit.note_id;
}

// A search whose read began before an index write committed, loading the matrix after that write's refresh
// found none to keep, must not hold the rows it read: later searches would miss the write's notes for good.
TEST_F(KnowledgeSearch, AMatrixReadBeforeAToldIndexWriteIsNotKept) {
  note("a", "nb", "Ebb", "falling water");
  note("b", "nb", "Flood", "rising water");
  vector("a", 0, {1.0f, 0.0f, 0.0f});
  EmbedderSlot& slot = *vault_.embedder_slot;
  drop_chunk_matrix(slot);
  auto rows_now = [&](std::optional<uint64_t> writes_before) {
    size_t n = 0;
    auto read = with_read_tx(*vault_.shared, [&](sql::Connection& conn) -> Status {
      return with_chunk_matrix(slot, conn, kModel, 3, [&](const ChunkMatrix& m) -> Status {
        n = m.rows.size();
        return {};
      }, writes_before);
    });
    EXPECT_TRUE(read) << read.error().display();
    return n;
  };

  const uint64_t before = told_index_writes(slot);
  size_t seen_by_the_old_read = 0;
  auto read = with_read_tx(*vault_.shared, [&](sql::Connection& conn) -> Status {
    MOR_TRY(conn.exec("SELECT count(*) FROM knowledge_chunks"));  // the read's snapshot starts here
    vector("b", 0, {0.0f, 1.0f, 0.0f});  // the index pass's write, committed on the writer
    tell_index_writes(slot);
    return with_chunk_matrix(slot, conn, kModel, 3, [&](const ChunkMatrix& m) -> Status {
      seen_by_the_old_read = m.rows.size();
      return {};
    }, before);
  });
  ASSERT_TRUE(read) << read.error().display();
  EXPECT_EQ(seen_by_the_old_read, 1u) << "the older snapshot holds one chunk";
  EXPECT_EQ(chunk_matrix_bytes(slot), 0u) << "and what it read is not kept";
  EXPECT_EQ(rows_now(told_index_writes(slot)), 2u);
  EXPECT_GT(chunk_matrix_bytes(slot), 0u) << "a read that began after the write keeps its matrix";
}

}  // namespace
}  // namespace mor::testing
