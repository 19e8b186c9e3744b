/*
 * Runs index passes over a test vault with embedders that record or script their calls, and checks
 * the rows, revs, settings and counts left behind. Most tests index some notes, change something,
 * run another pass and compare the stored rows with the texts that were embedded. The embedder's
 * record starts anew at each take_calls, so embedded_texts counts from the last one. Later tests
 * step into a running pass, trace the reader's statements and compare two ways of searching.
 */
#include "core/services/knowledge/index_pass.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "core/services/knowledge/index_test.h"
#include "core/services/knowledge/rebuild_index.h"
#include "core/services/knowledge_search/chunk_matrix.h"
#include "core/services/knowledge_search/query_knowledge.h"
#include "core/vault/embedder_slot.h"

namespace mor {
namespace {

using testing::RecordingEmbedder;

using testing::paragraphs;

class IndexPassTest : public testing::KnowledgeIndexFixture {
 protected:
  // Keeps no idle mark between calls, so each pass looks at the notes afresh. A failed pass is
  // reported and yields an empty result, and the test goes on.
  IndexPassResult pass(const RecordingEmbedder& e) {
    auto r = run_index_pass(vault_, e);
    EXPECT_TRUE(r) << r.error().display();
    return r.value_or(IndexPassResult{});
  }
  RecordingEmbedder model_;
};

TEST_F(IndexPassTest, APassTakesTheSixteenNewestPendingNotes) {
  std::vector<std::string> ids;
  ids.reserve(20);
  // Later notes are newer, so the first pass takes 19 down to 4, the second 3 down to 0 and the
  // third finds nothing.
  for (int i = 0; i < 20; ++i) ids.push_back(note("Note " + std::to_string(i), "text", kNow + 100 + i));
  auto first = pass(model_);
  EXPECT_EQ(first.notes, 16u);
  EXPECT_EQ(first.counts.sections, 20);
  EXPECT_EQ(first.counts.indexed, 16);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rows("note_id = '" + ids[i] + "'"), 0) << "the oldest wait";
  for (int i = 4; i < 20; ++i) EXPECT_EQ(rows("note_id = '" + ids[i] + "'"), 1);
  auto second = pass(model_);
  EXPECT_EQ(second.notes, 4u);
  EXPECT_EQ(second.counts.pending(), 0);
  EXPECT_EQ(pass(model_).notes, 0u);
  // The index records no change and announces nothing.
  EXPECT_EQ(count("SELECT count(*) FROM change_log WHERE actor_identity = 'knowledge-index'"), 0);
  EXPECT_EQ(text("SELECT group_concat(key || '=' || value, ' ') FROM (SELECT * FROM knowledge_index_meta ORDER BY key)"),
            "chunker=1 model=test/embedder@0000000");
}

// Three paragraphs make three chunks. Changing the last letter alters only chunk 2, so one text is
// embedded while the rows of chunks 0 and 1 move to the new note rev with their vectors kept. The
// notebook's title is part of what is embedded, so a new one makes all three chunks differ.
TEST_F(IndexPassTest, OnlyChangedChunksAreEmbeddedAgainAndAllAfterARetitle) {
  std::string id = note("Trip", paragraphs(3, 'a'));
  pass(model_);
  EXPECT_EQ(model_.take_calls().size(), 1u) << "all of a note's chunks go in one call";
  EXPECT_EQ(ordinals(id), "0,1,2");
  int64_t stamped = count("SELECT embedded_at FROM knowledge_chunks WHERE ordinal = 0");

  std::string changed = paragraphs(3, 'a');
  changed.back() = 'X';
  edit(id, std::nullopt, changed);
  // The clock moves on so that a kept row stamped again would show a different embedded_at.
  vault_.shared->clock_override = kNow + 1000;
  pass(model_);
  auto calls = model_.take_calls();
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].size(), 1u);
  EXPECT_TRUE(calls[0][0].ends_with("X"));
  EXPECT_EQ(rows("note_rev = (SELECT rev FROM exploration_notes WHERE id = '" + id + "')"), 3) << "kept rows confirmed";
  EXPECT_EQ(count("SELECT embedded_at FROM knowledge_chunks WHERE ordinal = 0"), stamped);

  must(rename_notebook(vault_, notebook_, "Plans for June", std::nullopt));
  pass(model_);
  // Counted since the take_calls above, so these three texts come from the pass after the retitle
  // alone.
  EXPECT_EQ(model_.embedded_texts(), 3u);
  EXPECT_EQ(rows("notebook_rev = (SELECT rev FROM explorations WHERE id = '" + notebook_ + "')"), 3);
}

// Going from three chunks to two leaves nothing to embed, yet the note still has to be handled, or
// the row of ordinal 2 would stay behind with text the note no longer has.
TEST_F(IndexPassTest, ANoteCutShorterLosesItsLastRows) {
  std::string id = note("Trip", paragraphs(3, 'b'));
  pass(model_);
  EXPECT_EQ(ordinals(id), "0,1,2");
  edit(id, std::nullopt, paragraphs(2, 'b'));
  pass(model_);
  EXPECT_EQ(ordinals(id), "0,1");
  EXPECT_EQ(model_.embedded_texts(), 3u) << "the first pass only: both kept chunks are unchanged";
}

// Five notes are indexed, then four leave in four ways: deleted, emptied, in a notebook taken out
// of Knowledge, and in a deleted notebook. The pass after that has no note to embed but must still
// write, since the sweep is all its work.
TEST_F(IndexPassTest, TheSweepRemovesRowsOfNotesThatLeftKnowledge) {
  std::string kept = note("Kept", "stays");
  std::string deleted = note("Deleted", "goes");
  std::string emptied = note("Emptied", "goes");
  std::string other = must(create_notebook(vault_, std::nullopt));
  std::string filed_out = note("Filed out", "goes", kNow, other);
  std::string third = must(create_notebook(vault_, std::nullopt));
  std::string in_deleted = note("In a deleted notebook", "goes", kNow, third);
  pass(model_);
  EXPECT_EQ(rows(), 5);

  must(delete_note(vault_, deleted));
  // Neither a blank title nor a body of line feeds has text, so the note stays live but stops
  // being a section.
  edit(emptied, " ", "\n\n");
  must(set_notebook_in_knowledge(vault_, other, false));
  must(delete_notebook(vault_, third));
  auto after = pass(model_);
  EXPECT_EQ(after.notes, 0u) << "an emptied note is no section and never pending";
  EXPECT_EQ(rows(), 1);
  EXPECT_EQ(rows("note_id = '" + kept + "'"), 1);
  EXPECT_EQ(after.counts.sections, 1);
  (void)filed_out;
  (void)in_deleted;
}

TEST_F(IndexPassTest, ANewModelMakesEveryNotePendingAndReplacesTheOldRows) {
  std::string a = note("A", "alpha");
  std::string b = note("B", "beta");
  pass(model_);
  // Only the model differs; the notes and their texts are as before, so the two texts embedded
  // below show that a matching text is not enough to keep a row.
  RecordingEmbedder newer("test/embedder@1111111", 8);
  auto r = pass(newer);
  EXPECT_EQ(r.notes, 2u);
  EXPECT_EQ(newer.embedded_texts(), 2u) << "stored hashes of another model are not reused";
  EXPECT_EQ(rows("model_id = 'test/embedder@0000000'"), 0);
  EXPECT_EQ(rows("model_id = 'test/embedder@1111111'"), 2);
  (void)a;
  (void)b;
}

TEST_F(IndexPassTest, VectorsOfTheWrongSizeWriteNothing) {
  note("A", "alpha");
  model_.short_vectors = true;
  auto r = run_index_pass(vault_, model_);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "invalid input: the search model returned vectors of the wrong size");
  EXPECT_EQ(rows(), 0);
  // The settings stay empty too, so a failed pass does not leave a record of a model that has no
  // rows.
  EXPECT_EQ(count("SELECT count(*) FROM knowledge_index_meta"), 0);
}

// A refused rebuild must leave the row as it was. An allowed one removes rows and settings
// together, so the next pass has nothing to compare with and embeds the same text a second time,
// which makes two in all.
TEST_F(IndexPassTest, ARebuildEmptiesTheIndexAndOnlyTheUserMayAsk) {
  note("A", "alpha");
  pass(model_);
  ASSERT_EQ(rows(), 1);
  auto refused = rebuild_knowledge_index(assistant());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(), "invalid input: only the person using the app rebuilds the search index");
  EXPECT_EQ(rows(), 1);
  size_t batches = batches_.size();
  ASSERT_TRUE(rebuild_knowledge_index(vault_));
  EXPECT_EQ(rows(), 0);
  EXPECT_EQ(count("SELECT count(*) FROM knowledge_index_meta"), 0);
  EXPECT_EQ(batches_.size(), batches) << "a rebuild announces nothing";
  EXPECT_EQ(pass(model_).notes, 1u);
  EXPECT_EQ(model_.embedded_texts(), 2u) << "nothing is reused after a rebuild";
}


// A pass reads which chunks it can keep, embeds the others with no lock held, and then writes. A
// rebuild in between deletes the rows it meant to keep, and writing only the changed chunk would
// leave one row of three. If that were chunk 0 the note would count as indexed with two chunks
// missing, so a change in the first chunk and one in the last are both tried.
TEST_F(IndexPassTest, ARebuildWhileAPassEmbedsLeavesNoNoteHalfWritten) {
  struct Case {
    std::string name;
    bool first_chunk;  // the changed letter is in chunk 0, else in the last chunk
  };
  for (const Case& c : {Case{"chunk 0 changed", true}, Case{"the last chunk changed", false}}) {
    SCOPED_TRACE(c.name);
    std::string id = note("Trip " + c.name, paragraphs(3, 'a'));
    pass(model_);
    ASSERT_EQ(rows("note_id = '" + id + "'"), 3);
    std::string changed = paragraphs(3, 'a');
    (c.first_chunk ? changed.front() : changed.back()) = 'X';
    edit(id, std::nullopt, changed);
    // The rebuild commits while the pass embeds the changed chunk, after the kept rows were read.
    testing::ScriptedEmbedder model;
    bool rebuilt = false;
    model.failure = [&](const std::string&) -> std::optional<std::string> {
      // The hook is called while a text is being embedded, which puts the rebuild in the middle of
      // the pass. The exchange lets it happen once, and returning nullopt lets the embedding
      // succeed.
      if (!std::exchange(rebuilt, true)) EXPECT_TRUE(rebuild_knowledge_index(vault_));
      return std::nullopt;
    };
    ASSERT_TRUE(run_index_pass(vault_, model));
    EXPECT_EQ(rows("note_id = '" + id + "'"), 0) << "left pending whole, not written beside missing rows";
    model_.take_calls();
    auto next = pass(model_);
    EXPECT_EQ(next.counts.pending(), 0);
    EXPECT_EQ(rows("note_id = '" + id + "'"), 3);
    // In the second case the rebuild also removed the rows of the first case's note, so this pass
    // embeds both notes. Only the texts that carry this case's title are counted.
    size_t texts = 0;
    for (const auto& call : model_.take_calls())
      texts += std::ranges::count_if(call, [&](const std::string& t) { return t.contains("Trip " + c.name); });
    EXPECT_EQ(texts, 3u) << "nothing is left to reuse";
  }
}

TEST_F(IndexPassTest, APassEmbedsSeveralNotesAtOnceAndWritesThemAll) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one processor: the notes go one by one";
  std::vector<std::string> ids;
  ids.reserve(16);
  // Notes with an even number get one chunk and those with an odd number two, so the row counts at
  // the end also show that no note was given another's chunks.
  for (int i = 0; i < 16; ++i) ids.push_back(note("Note " + std::to_string(i), paragraphs(1 + i % 2, 'p'), kNow + i));
  // The first note embedded waits (a few seconds at most) for the next to begin.
  testing::ScriptedEmbedder model;
  model.holds = {{"Note 15", "Note 14"}};
  auto r = run_index_pass(vault_, model);
  ASSERT_TRUE(r) << r.error().display();
  EXPECT_EQ(r->notes, 16u);
  EXPECT_GE(model.most(), 2);
  EXPECT_LE(model.most(), static_cast<int>(kEmbedThreads));
  EXPECT_EQ(model.take_calls().size(), 16u) << "one call a note";
  for (int i = 0; i < 16; ++i) EXPECT_EQ(rows("note_id = '" + ids[i] + "'"), 1 + i % 2) << i;
}


// The statements the reader runs during `read`, as SQLite saw them.
std::vector<std::string> reader_statements(Vault& vault, const std::function<void()>& read) {
  // SQLite takes a plain function pointer, so the lambda can capture nothing and reaches the list
  // through this static pointer. Calls must therefore not overlap.
  static std::vector<std::string>* sink = nullptr;
  std::vector<std::string> seen;
  sink = &seen;
  sqlite3_trace_v2(vault.shared->reader->raw(), SQLITE_TRACE_STMT, [](unsigned, void*, void* stmt, void*) {
    if (const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt))) sink->push_back(sql);
    return 0;
  }, nullptr);
  read();
  // The zero mask ends the trace before sink is cleared; a statement traced after that would be
  // written through a null pointer.
  sqlite3_trace_v2(vault.shared->reader->raw(), 0, nullptr, nullptr);
  sink = nullptr;
  return seen;
}

// One mark is carried through all the runs. The pass that writes leaves none, the next one reads
// the notes, finds nothing to do and sets it, and the five after that answer from it with the same
// counts.
TEST_F(IndexPassTest, AnIdlePassWritesNothingAndReadsNoNoteUntilSomethingChanges) {
  std::string id = note("Trip", "a first draft");
  std::optional<IndexIdleMark> idle;
  auto run = [&] {
    auto r = run_index_pass(vault_, model_, idle);
    EXPECT_TRUE(r) << r.error().display();
    return r.value_or(IndexPassResult{});
  };
  EXPECT_EQ(run().notes, 1u);
  EXPECT_FALSE(idle) << "a pass that wrote leaves no mark";
  // The log's size would show pages appended through another connection, while the change total
  // below covers only the connection it is asked of.
  const auto wal = std::filesystem::file_size(dir_ / "vault" / "moraine.db-wal");
  const int64_t changes = sqlite3_total_changes64(db().raw());
  IndexPassResult quiet = run();  // nothing to do: read everything once, write nothing
  EXPECT_EQ(quiet.notes, 0u);
  ASSERT_TRUE(idle);
  std::vector<std::string> statements = reader_statements(vault_, [&] {
    for (int i = 0; i < 5; ++i) {
      IndexPassResult again = run();
      EXPECT_EQ(again.notes, 0u);
      EXPECT_EQ(again.counts.indexed, quiet.counts.indexed);
      EXPECT_EQ(again.counts.sections, quiet.counts.sections);
    }
  });
  // Checking the mark may itself need statements, so the test asks only that none of them names
  // the notes table.
  for (const std::string& sql : statements) EXPECT_EQ(sql.find("exploration_notes"), std::string::npos) << sql;
  EXPECT_EQ(sqlite3_total_changes64(db().raw()), changes);
  EXPECT_EQ(std::filesystem::file_size(dir_ / "vault" / "moraine.db-wal"), wal);
  EXPECT_EQ(model_.take_calls().size(), 1u);

  // An edit, a rebuild and another model each end the quiet.
  edit(id, std::nullopt, "a second draft");
  EXPECT_EQ(run().notes, 1u);
  // The pass before this one had work and so left no mark; an idle run has to set a new one before
  // the next kind of change can be shown to end it.
  run();
  ASSERT_TRUE(idle);
  must(rebuild_knowledge_index(vault_));
  EXPECT_EQ(run().notes, 1u);
  run();
  ASSERT_TRUE(idle);
  RecordingEmbedder other("test/other@0000001");
  // The vault has not changed since the mark was set, so the other model's id alone makes the note
  // pending.
  auto moved_on = run_index_pass(vault_, other, idle);
  ASSERT_TRUE(moved_on);
  EXPECT_EQ(moved_on->notes, 1u);
}


// Searches with the chunk matrix held in memory and with the statement, compared.
TEST_F(IndexPassTest, TheChunkMatrixIsKeptByThePassesWritesAndDroppedByARebuild) {
  std::vector<std::string> ids;
  ids.reserve(6);
  for (int i = 0; i < 6; ++i)
    ids.push_back(note("Note " + std::to_string(i), paragraphs(1 + i % 3, static_cast<char>('a' + i))));
  pass(model_);
  auto query = [&](std::string_view text) {
    auto v = model_.embed_query_text(text);
    return QueryVector{model_.model_id(), *v, -1.0f};  // every chunk counts
  };
  // The two searches differ only in the embedder slot, which lets the first use the matrix held in
  // memory. Scores are compared for equality and not for nearness, so both ways have to give the
  // very same numbers.
  auto same = [&](std::string_view text) {
    const NoteVisible everything = [](std::string_view, std::optional<std::string_view>) { return true; };
    auto held = query_knowledge(*vault_.shared->reader, text, query(text), 50, everything, vault_.embedder_slot.get());
    auto read = query_knowledge(*vault_.shared->reader, text, query(text), 50, everything);
    // A failed ASSERT returns from this lambda only, and the test goes on with its next step.
    ASSERT_TRUE(held && read);
    ASSERT_EQ(held->size(), read->size()) << text;
    for (size_t i = 0; i < read->size(); ++i) {
      EXPECT_EQ((*held)[i].note_id, (*read)[i].note_id) << text << " " << i;
      EXPECT_EQ((*held)[i].chunk, (*read)[i].chunk) << text << " " << i;
      EXPECT_EQ((*held)[i].score, (*read)[i].score) << text << " " << i;
    }
  };
  same("Note 3");
  const size_t loaded = chunk_matrix_bytes(*vault_.embedder_slot);
  EXPECT_GT(loaded, 0u);
  // The pass's own writes: a longer note, a shorter one, one that leaves Knowledge.
  edit(ids[0], std::nullopt, paragraphs(3, 'z'));
  edit(ids[2], std::nullopt, paragraphs(1, 'y'));
  must(delete_note(vault_, ids[4]));
  // In chunks, the first note goes from one to three, the third from three to one, and the fifth
  // loses its two, so the matrix in memory has to take rows in and let rows go within one pass.
  pass(model_);
  EXPECT_NE(chunk_matrix_bytes(*vault_.embedder_slot), 0u) << "kept, not dropped";
  same("Note 0");
  same("Note 2");
  same("zzz");
  must(rebuild_knowledge_index(vault_));
  EXPECT_EQ(chunk_matrix_bytes(*vault_.embedder_slot), 0u);
  pass(model_);
  same("Note 5");
}

}  // namespace
}  // namespace mor
