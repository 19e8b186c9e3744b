/*
 * Drives overlapping passes over 40 notes of known age, so that the share of each pass is known
 * beforehand: 16, 16 and 8, newest first. The scripted embedder can hold one note until another
 * begins, or fail notes by title, so that overlaps and failures come where a test wants them. The
 * rows are then read back in the order of writing and compared with the expected run of ids.
 */
#include "core/services/knowledge/index_passes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "core/services/knowledge/index_test.h"
#include "core/services/knowledge/rebuild_index.h"

namespace mor {
namespace {

using testing::paragraphs;
using testing::ScriptedEmbedder;

class IndexPassesTest : public testing::KnowledgeIndexFixture {
 protected:
  // 40 notes, "Note 000" the oldest: the passes take 039–024, 023–008, 007–000.
  void forty_notes() {
    for (int i = 0; i < 40; ++i) ids_.push_back(note(title(i), paragraphs(1 + i % 2, 'p'), kNow + i));
  }
  // Padding to three digits keeps one title from being part of another: without it a search for
  // "Note 3" would also find "Note 30".
  static std::string title(int i) {
    std::string n = std::to_string(i);
    return "Note " + std::string(3 - n.size(), '0') + n;
  }
  // The notes with rows, in the order their rows were written.
  std::vector<std::string> written() {
    std::vector<std::string> out;
    // Chunk 0 alone gives each note once, however many chunks it has.
    auto st = db().prepare("SELECT note_id FROM knowledge_chunks WHERE ordinal = 0 ORDER BY rowid");
    while (st && st->step().value_or(false)) out.push_back(st->text(0).value_or(""));
    return out;
  }
  // The ids of notes `from` down to `to`, newest first.
  std::vector<std::string> newest(int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i >= to; --i) out.push_back(ids_[i]);
    return out;
  }
  Result<IndexPassResult> run(IndexPasses& passes, const std::shared_ptr<ScriptedEmbedder>& model) {
    return passes.run(model, idle_);
  }

  std::vector<std::string> ids_;
  std::optional<IndexIdleMark> idle_;
};

// With reading ahead, note 039 can meet note 023 only if the second pass is queued while the first
// still waits for its notes. Without it, 023 is not read until the first pass has returned, so the
// hold runs out after 300 ms and nothing is met.
TEST_F(IndexPassesTest, TheNextPassIsEmbeddedBeforeThisOneIsWrittenAndEachNoteOnlyOnce) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one processor: the notes go one by one";
  struct Case {
    bool read_ahead;
    std::chrono::milliseconds wait;
    bool overlaps;
  };
  for (const Case& c : {Case{true, std::chrono::seconds(5), true}, Case{false, std::chrono::milliseconds(300), false}}) {
    SCOPED_TRACE(c.read_ahead);
    must(rebuild_knowledge_index(vault_));
    if (ids_.empty()) forty_notes();
    auto model = std::make_shared<ScriptedEmbedder>();
    // The first pass's newest note waits for the second pass's newest.
    model->holds = {{title(39), title(23), c.wait}};
    IndexPasses passes(vault_, c.read_ahead);
    auto first = run(passes, model);
    ASSERT_TRUE(first) << first.error().display();
    EXPECT_EQ(first->notes, 16u);
    EXPECT_EQ(written(), newest(39, 24)) << "only the first pass is written";
    EXPECT_EQ(model->met().size(), c.overlaps ? 1u : 0u);
    // A failed run gives empty counts with nothing pending, so the loop ends and the checks below
    // report the missing rows.
    while (run(passes, model).value_or(IndexPassResult{}).counts.pending() > 0) {
    }
    EXPECT_EQ(written(), newest(39, 0));
    EXPECT_EQ(model->take_calls().size(), 40u) << "no note read ahead is embedded twice";
    EXPECT_GE(model->most(), 2);
    EXPECT_LE(model->most(), static_cast<int>(kEmbedThreads));
  }
}

// Embeddings end in any order, but each outcome has its own place in the batch. Rows written as
// they became ready could put 024 before 039, which written() would show.
TEST_F(IndexPassesTest, RowsAreWrittenInTheNotesOrderWhateverOrderTheyAreEmbeddedIn) {
  forty_notes();
  auto model = std::make_shared<ScriptedEmbedder>();
  // Each pass's newest note is embedded after its oldest.
  model->holds = {{title(39), title(24)}, {title(23), title(8)}, {title(7), title(0)}};
  IndexPasses passes(vault_);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(run(passes, model));
  EXPECT_EQ(written(), newest(39, 0));
  for (int i = 0; i < 40; ++i) EXPECT_EQ(rows("note_id = '" + ids_[i] + "'"), 1 + i % 2) << title(i);
}

TEST_F(IndexPassesTest, ANoteThatFailsFailsItsPassWithNothingOfItWritten) {
  struct Case {
    std::string name;
    std::vector<std::string> failing;  // titles, each failing with its own title as the message
    std::vector<ScriptedEmbedder::Hold> holds;
    size_t passes_written;  // before the failing pass
    std::string error;
  };
  const std::vector<Case> cases = {
      {"in the first pass, the next read ahead", {title(30)}, {}, 0, title(30)},
      {"in the second pass", {title(20)}, {}, 1, title(20)},
      // The later note fails first; the earlier one in the pass's order is the pass's failure.
      {"two in one pass", {title(35), title(25)}, {{title(35), title(25)}}, 0, title(35)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    must(rebuild_knowledge_index(vault_));
    if (ids_.empty()) forty_notes();
    auto model = std::make_shared<ScriptedEmbedder>();
    model->holds = c.holds;
    model->failure = [&](const std::string& text) -> std::optional<std::string> {
      for (const auto& t : c.failing)
        if (text.find(t) != std::string::npos) return t;
      return std::nullopt;
    };
    IndexPasses passes(vault_);
    // In the second case note 020 is read ahead during the first run and may fail before that run
    // has written. The first pass must succeed all the same, and the failure belongs to the run
    // that takes note 020 as its own.
    for (size_t i = 0; i < c.passes_written; ++i) ASSERT_TRUE(run(passes, model));
    auto failed = run(passes, model);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().display(), "invalid input: " + c.error);
    // With one pass written the rows end at 40 - 16 = 24; with none the range from 39 down to 40
    // is empty, so no row may exist.
    EXPECT_EQ(written(), newest(39, 40 - static_cast<int>(16 * c.passes_written)));
  }
}

TEST_F(IndexPassesTest, NotesReadAheadUnderOneModelAreDroppedWhenTheNextPassHasAnother) {
  forty_notes();
  auto first = std::make_shared<ScriptedEmbedder>("test/first@0000001");
  auto second = std::make_shared<ScriptedEmbedder>("test/second@0000002");
  IndexPasses passes(vault_);
  ASSERT_TRUE(run(passes, first));
  // Notes 023 to 008 are queued under the first model at this point. Under the second all 40 are
  // pending again, so this pass takes 039 to 024 and replaces the rows the first model had written
  // for them.
  auto moved_on = run(passes, second);
  ASSERT_TRUE(moved_on) << moved_on.error().display();
  EXPECT_EQ(rows("model_id = 'test/first@0000001'"), 0) << "the first model's notes read ahead are not written";
  EXPECT_EQ(written(), newest(39, 24)) << "the second model begins with the newest notes";
  EXPECT_EQ(moved_on->counts.indexed, 16);
}

TEST_F(IndexPassesTest, WhatIsReadAheadIsDroppedWithThePassesAndTheVaultStaysWhole) {
  forty_notes();
  auto model = std::make_shared<ScriptedEmbedder>();
  {
    // The inner block destroys the passes while notes 023 to 008 may still be queued or embedding,
    // so the destructor has to drop them and wait for the threads without writing any of their
    // rows.
    IndexPasses passes(vault_);
    ASSERT_TRUE(run(passes, model));
  }
  EXPECT_EQ(written(), newest(39, 24));
  EXPECT_EQ(text("PRAGMA integrity_check"), "ok");
  // A later run starts where the written passes ended.
  IndexPasses again(vault_);
  auto next = run(again, model);
  ASSERT_TRUE(next);
  EXPECT_EQ(written(), newest(39, 8));
}

}  // namespace
}  // namespace mor
