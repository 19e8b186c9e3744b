/*
 * Checks how index turns, wakes and stops behave around a vault's notes. Most tests call
 * index_turn on the test's own thread, with pauses counted and log lines captured, so no timing is
 * involved. Three tests start the real thread through start_knowledge_index; two of them use an
 * embedder that blocks inside a pass, so the stop comes at a known point. Waits are set to an hour
 * throughout, which means that progress after the first pass has to come from a wake or from notes
 * still waiting.
 */
#include "knowledge/knowledge_indexer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <thread>

#include "core/services/knowledge/index_pass.h"
#include "core/services/knowledge/index_test.h"
#include "core/vault/embedder_slot.h"
#include "embed/load_model.h"
#include "embed/testing/synthetic_model.h"
#include "knowledge/knowledge_state.h"
#include "knowledge/run_knowledge_index.h"

namespace mor {
namespace {

namespace fs = std::filesystem;
using testing::RecordingEmbedder;

class KnowledgeIndexerTest : public testing::KnowledgeIndexFixture {
 protected:
  void SetUp() override {
    KnowledgeIndexFixture::SetUp();
    indexer_ = std::make_shared<KnowledgeIndexer>(dir_ / "models", vault_);
    // No wait may come to its end in these tests.
    indexer_->idle_wait = std::chrono::hours(1);
    // Returns at once, so a turn of several passes costs no real time. The expected 40 ms is the
    // default pass_gap, which shows that the turn hands that field on.
    indexer_->pause = [this](std::chrono::milliseconds gap) {
      EXPECT_EQ(gap, std::chrono::milliseconds(40));
      ++pauses_;
    };
    indexer_->log = [this](std::string_view line) { logged_.emplace_back(line); };
  }
  // Fills the same slot that read_knowledge_state asks, so from here on the state reports this
  // embedder's id and ready.
  void load_stand_in() { put_embedder(*vault_.embedder_slot, model_); }
  bool wake_set() {
    std::lock_guard lock(indexer_->wake_mutex);
    return indexer_->wake;
  }
  // A failed read is recorded as a test failure and yields an empty state, so the calling test can
  // go on.
  KnowledgeState state() {
    auto s = read_knowledge_state(*indexer_);
    EXPECT_TRUE(s) << s.error().display();
    return s.value_or(KnowledgeState{});
  }

  std::shared_ptr<RecordingEmbedder> model_ = std::make_shared<RecordingEmbedder>();
  std::shared_ptr<KnowledgeIndexer> indexer_;
  int pauses_ = 0;
  std::vector<std::string> logged_;
};

// With idle_wait at an hour, wait_for_wake returns promptly only because the flag starts out true,
// and the check after it shows that the wake was used up. A pass takes 16 notes, so 20 notes need
// two passes with one pause between them.
TEST_F(KnowledgeIndexerTest, TheFirstTurnRunsWithoutWaitingAndPassesFollowWhileNotesWait) {
  for (int i = 0; i < 20; ++i) note("Note " + std::to_string(i), "text", kNow + i);
  load_stand_in();
  wait_for_wake(*indexer_);  // the flag set at creation: no wait
  EXPECT_FALSE(wake_set());
  index_turn(*indexer_);
  EXPECT_EQ(pauses_, 1) << "16 notes, a pause, then the last 4";
  auto s = state();
  EXPECT_EQ(s.counts.sections, 20);
  EXPECT_EQ(s.counts.indexed, 20);
}

// The two untitled notes hold nothing but white space (U+3000 is the ideographic space) and give
// no section. "Trip" has an empty body, but its title alone makes one. If the blank notes counted
// as pending, the turn would pause and try again.
TEST_F(KnowledgeIndexerTest, ANoteOfOnlyLineFeedsNeverKeepsThePassesGoing) {
  note("", "\n\n\n");
  note("", " \r\n\u3000");
  note("Trip", "");
  load_stand_in();
  index_turn(*indexer_);
  EXPECT_EQ(pauses_, 0);
  EXPECT_EQ(state().counts.sections, 1);
  EXPECT_EQ(state().counts.pending(), 0);
}

TEST_F(KnowledgeIndexerTest, OnlyNotebookAndNoteBatchesWake) {
  auto batch_of = [](const std::vector<ChangeEntity>& entities) {
    ChangeBatch b;
    for (auto e : entities) b.events.push_back(ChangeEvent{e, ChangeOp::Updated, "id"});
    return b;
  };
  struct Case {
    std::vector<ChangeEntity> entities;
    bool wakes;
  };
  for (const Case& c : std::vector<Case>{
           {{ChangeEntity::Entry}, false},
           {{ChangeEntity::Context, ChangeEntity::ExplorationLink}, false},
           {{}, false},
           {{ChangeEntity::Exploration}, true},
           {{ChangeEntity::Entry, ChangeEntity::ExplorationNote}, true},
       }) {
    {
      // The flag is true at creation and stays true after a case that wakes, so without this reset
      // a batch that wakes nothing would seem to have done so.
      std::lock_guard lock(indexer_->wake_mutex);
      indexer_->wake = false;
    }
    wake_on_notebook_change(*indexer_, batch_of(c.entities));
    EXPECT_EQ(wake_set(), c.wakes) << c.entities.size();
  }
}

// The embedder is in the slot from the start, so the Downloading word alone holds the first turn
// back. The same note gets its row as soon as the word is Ready.
TEST_F(KnowledgeIndexerTest, NothingRunsWhileTheModelDownloads) {
  note("Trip", "Pack light.");
  load_stand_in();
  set_model_state(*indexer_, ModelStateWord::Downloading, std::nullopt);
  index_turn(*indexer_);
  EXPECT_EQ(rows(), 0);
  set_model_state(*indexer_, ModelStateWord::Ready, std::nullopt);
  index_turn(*indexer_);
  EXPECT_EQ(rows(), 1);
}

TEST_F(KnowledgeIndexerTest, AFailedPassIsLoggedAndWritesNothing) {
  note("Trip", "Pack light.");
  // The new embedder has to replace model_ before load_stand_in, which puts whatever model_ points
  // to into the slot.
  model_ = std::make_shared<RecordingEmbedder>("test/embedder@0000000", 384);
  model_->short_vectors = true;  // 383 floats
  load_stand_in();
  index_turn(*indexer_);
  EXPECT_EQ(logged_, (std::vector<std::string>{
                         "[moraine] search index: invalid input: the search model returned vectors of the wrong size"}));
  EXPECT_EQ(rows(), 0);
  // No pause means that the turn ended with the failed pass and did not try the same notes again.
  EXPECT_EQ(pauses_, 0);
}

// Follows one indexer through three stored words. Ready with an empty slot is reported as Missing,
// and the 99 bytes show only while the word is Downloading.
TEST_F(KnowledgeIndexerTest, TheStateReportsReadyOnlyWithALoadedModel) {
  note("Trip", "Pack light.");
  note("Other", "text");
  set_model_state(*indexer_, ModelStateWord::Ready, std::nullopt);
  indexer_->downloaded = 99;
  auto before = state();
  EXPECT_EQ(before.model, "");
  EXPECT_FALSE(before.ready);
  EXPECT_EQ(before.counts.indexed, 0);
  EXPECT_EQ(before.counts.pending(), 2);
  EXPECT_EQ(before.model_state.state, ModelStateWord::Missing) << "a stored ready without a model";
  EXPECT_EQ(before.model_state.downloaded, 0u) << "bytes only while downloading";

  set_model_state(*indexer_, ModelStateWord::Downloading, std::nullopt);
  EXPECT_EQ(state().model_state.downloaded, 99u);

  // The word has to leave Downloading first, since a turn indexes nothing under it.
  set_model_state(*indexer_, ModelStateWord::Missing, std::nullopt);
  load_stand_in();
  index_turn(*indexer_);
  auto after = state();
  EXPECT_EQ(after.model, "test/embedder@0000000");
  EXPECT_TRUE(after.ready);
  EXPECT_EQ(after.counts.indexed, 2);
}

// Each model file is present under its own name but written with empty content, so load_model has
// to fail. Its own error text serves as the expected one, which keeps the test free of the
// wording.
TEST_F(KnowledgeIndexerTest, AModelThatCannotLoadLeavesTheStateFailedWithItsText) {
  fs::create_directories(indexer_->model_folder);
  for (const auto& f : embed::MODEL_FILES) embed::testing::write_file(indexer_->model_folder / f.name, "", f.size);
  auto expected = embed::load_model(indexer_->model_folder);
  ASSERT_FALSE(expected);
  index_turn(*indexer_);
  auto s = read_model_state(*indexer_);
  EXPECT_EQ(s.state, ModelStateWord::Failed);
  EXPECT_EQ(s.error, expected.error());
  EXPECT_FALSE(current_embedder(*vault_.embedder_slot));
  EXPECT_TRUE(logged_.empty()) << "a failed load is not logged";
}

TEST_F(KnowledgeIndexerTest, TheThreadLoadsTheModelAndIndexesWhatTheListenerWakesItFor) {
  // Nothing but a wake can end this thread's waits here.
  auto started = start_knowledge_index(vault_, embed::testing::shared_synthetic_folder(), std::nullopt,
                                       std::chrono::hours(1));
  auto wait_until = [&](auto done) {
    // Polls up to 3000 times at 10 ms, about 30 seconds, and returns early once the condition
    // holds.
    for (int i = 0; i < 3000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
  };
  ASSERT_TRUE(wait_until([&] { return read_model_state(*started).state == ModelStateWord::Ready; }));
  // A new note commits, the listener wakes the thread, and the note gets its vector.
  note("Trip", "Pack light.");
  // A failed read counts as "not yet" and is tried again at the next poll.
  ASSERT_TRUE(wait_until([&] {
    auto s = read_knowledge_state(*started);
    return s && s->counts.sections == 1 && s->counts.indexed == 1;
  }));
  EXPECT_EQ(text("SELECT model_id FROM knowledge_chunks"), "BAAI/bge-small-en-v1.5@5c38ec7");
  EXPECT_EQ(count("SELECT dims FROM knowledge_chunks"), 384);
  stop_knowledge_index(*started);
}

// A stand-in model whose first call (of a text holding `only`, when given) waits until the test lets it go.
class GatedEmbedder : public RecordingEmbedder {
 public:
  explicit GatedEmbedder(std::string only = {}) : only_(std::move(only)) {}
  std::expected<std::vector<std::vector<float>>, std::string> embed_passages(
      const std::vector<std::string>& texts) const override {
    {
      // Only the first matching call blocks: entered_ is set before the wait, so later calls pass
      // straight through. The wait releases the mutex, which lets wait_until_entered and open take
      // it meanwhile.
      std::unique_lock lock(gate_mutex_);
      if (!entered_ && texts.at(0).find(only_) != std::string::npos) {
        entered_ = true;
        gate_.notify_all();
        gate_.wait(lock, [&] { return open_; });
      }
    }
    // Runs after the lock is released, so a call held at the gate does not keep others from
    // embedding.
    return RecordingEmbedder::embed_passages(texts);
  }
  void wait_until_entered() {
    std::unique_lock lock(gate_mutex_);
    // One condition variable serves both directions, entering and opening, so each side waits on
    // its own flag and the signals go to all.
    gate_.wait(lock, [&] { return entered_; });
  }
  void open() {
    {
      std::lock_guard lock(gate_mutex_);
      open_ = true;
    }
    gate_.notify_all();
  }

 private:
  mutable std::mutex gate_mutex_;
  mutable std::condition_variable gate_;
  mutable bool entered_ = false;
  bool open_ = false;
  std::string only_;
};

// 40 notes would take three passes of 16, 16 and 8. The gate holds the first one open while the
// stop is asked for, so exactly 16 rows show that the pass was finished and the next never began.
TEST_F(KnowledgeIndexerTest, StoppingFinishesThePassUnderWayStartsNoOtherAndLetsTheVaultClose) {
  for (int i = 0; i < 40; ++i) note("Note " + std::to_string(i), "text", kNow + i);
  auto gated = std::make_shared<GatedEmbedder>();
  put_embedder(*vault_.embedder_slot, gated);
  auto started = start_knowledge_index(vault_, dir_ / "no-model", std::nullopt, std::chrono::hours(1));
  gated->wait_until_entered();  // the first pass is under way
  // The stop blocks until the thread is joined, so it needs a thread of its own; called here it
  // would keep open() from being reached.
  auto stopped = std::async(std::launch::async, [&] { stop_knowledge_index(*started); });
  EXPECT_EQ(stopped.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
      << "the stop waits for the pass";
  gated->open();
  stopped.get();
  EXPECT_FALSE(started->thread.joinable());
  EXPECT_EQ(rows(), kNotesPerPass) << "the pass under way is finished, and no other begins";
  // The thread is gone before the vault closes: nothing of it runs on.
  close_vault(*vault_.shared);
  stop_knowledge_index(*started);  // a second stop is harmless
  EXPECT_EQ(rows(), kNotesPerPass);
}

TEST_F(KnowledgeIndexerTest, StoppingWhileTheNextPassIsEmbeddedLeavesOnlyWholePassesWritten) {
  std::vector<std::string> ids;
  ids.reserve(40);
  for (int i = 0; i < 40; ++i) {
    // Numbers from 100 to 139 let "Note 123" match one title only, that of i = 23. Odd notes get
    // two paragraphs and so two sections, which would show a note written in part.
    ids.push_back(note("Note " + std::to_string(100 + i), testing::paragraphs(1 + i % 2, 'q'), kNow + i));
  }
  // Note 123 is the second pass's newest, embedded while the first is written.
  auto gated = std::make_shared<GatedEmbedder>("Note 123");
  put_embedder(*vault_.embedder_slot, gated);
  auto started = start_knowledge_index(vault_, dir_ / "no-model", std::nullopt, std::chrono::hours(1));
  gated->wait_until_entered();
  auto stopped = std::async(std::launch::async, [&] { stop_knowledge_index(*started); });
  EXPECT_EQ(stopped.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
      << "the stop waits for the note under way";
  gated->open();
  stopped.get();
  // The pass under way when the stop came is written whole, the one read after it not at all.
  const int64_t notes = rows("ordinal = 0");
  // Either count is right: the stop may arrive while the first pass is still being written or once
  // the second is under way.
  EXPECT_TRUE(notes == kNotesPerPass || notes == 2 * kNotesPerPass) << notes;
  for (int i = 0; i < 40; ++i) {
    // Passes take the newest notes first, and i = 39 is the newest. With 16 notes written, i = 24
    // gives 15 < 16 and is in, while i = 23 gives 16 and is out.
    const bool in_written_pass = 39 - i < notes;
    EXPECT_EQ(rows("note_id = '" + ids[i] + "'"), in_written_pass ? 1 + i % 2 : 0) << i;
  }
  EXPECT_EQ(text("PRAGMA integrity_check"), "ok");
}

}  // namespace
}  // namespace mor
