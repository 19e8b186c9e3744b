/*
 * Checks the request records against a real test vault: how attempts are numbered, which earlier
 * reply is reused, what a bad word does to a read, and what stopping and saving change. The tests
 * insert rows with the fixture's helpers, call the function, then compare the stored columns
 * joined into one text. That form also shows rows and revisions that had to stay untouched.
 */
#include "core/services/conversion/chunks.h"

#include <gtest/gtest.h>

#include "core/services/conversion/conversion_test_vault.h"
#include "core/services/conversion/generation.h"

namespace mor {
namespace {

using testing::must_exec;

class RequestRecords : public testing::ConversionTestVault {
 protected:
  void SetUp() override {
    ConversionTestVault::SetUp();
    // The base set-up has to come first, because context() creates its row in the vault.
    origin_ = context("Garden shed");
  }
  std::string origin_;
};

TEST_F(RequestRecords, AskingAgainTakesTheNextAttemptOfThatPlaceOnly) {
  generation("g", origin_, "running");
  // Level is fixed at 0 here, as the chunk() helper writes each row at that level.
  auto next = [&](ChunkStage stage, int64_t ordinal) { return *next_chunk_attempt(db(), "g", stage, 0, ordinal); };
  EXPECT_EQ(next(ChunkStage::Map, 0), 1);
  chunk("a", "g", "map", 0, 1, "failed");
  EXPECT_EQ(next(ChunkStage::Map, 0), 2);
  chunk("b", "g", "map", 0, 2, "stopped");
  EXPECT_EQ(next(ChunkStage::Map, 0), 3);
  // Ordinal 1 and the write stage have no rows yet, so both start at 1 although map ordinal 0 has
  // reached 3.
  EXPECT_EQ(next(ChunkStage::Map, 1), 1);
  EXPECT_EQ(next(ChunkStage::Write, 0), 1);

  auto chunks = load_synthesis_chunks(db(), "g");
  ASSERT_TRUE(chunks) << chunks.error().display();
  ASSERT_EQ(chunks->size(), 2u);
  EXPECT_EQ((*chunks)[0].attempt, 1);
  EXPECT_EQ((*chunks)[0].status, ChunkStatus::Failed);
  EXPECT_EQ((*chunks)[1].status, ChunkStatus::Stopped);
  // The helper leaves the token columns out of its insert, so they read as an empty optional, not
  // as 0.
  EXPECT_FALSE((*chunks)[1].input_tokens);
}

TEST_F(RequestRecords, ReuseTakesTheNewestCompleteReplyOfAnyConversionAtThatStage) {
  generation("g1", origin_, "review");
  generation("g2", origin_, "running");
  // Only "old" (created at 5) and "new" (at 7) qualify. The three rows at 9 are newer, but each
  // breaks one condition: empty output, failed status, or another stage.
  chunk("old", "g1", "map", 0, 1, "complete", "same", "older reply", 5);
  chunk("new", "g2", "map", 0, 1, "complete", "same", "newer reply", 7);
  chunk("empty", "g2", "map", 1, 1, "complete", "same", "", 9);
  chunk("failed", "g2", "map", 2, 1, "failed", "same", "partial", 9);
  chunk("write", "g2", "write", 0, 1, "complete", "same", "a write", 9);
  auto reused = reuse_chunk_output(db(), "same", ChunkStage::Map);
  ASSERT_TRUE(reused && *reused);
  EXPECT_EQ((*reused)->output, "newer reply");
  // The helper derives the model from the row id, so this proves that output and model come from
  // the same row.
  EXPECT_EQ((*reused)->model, "model-of-new");
  EXPECT_FALSE(*reuse_chunk_output(db(), "other", ChunkStage::Map));
  EXPECT_FALSE(*reuse_chunk_output(db(), "same", ChunkStage::Reduce));
}

TEST_F(RequestRecords, AStageOrStatusWordOfAnotherKindFailsTheRead) {
  generation("g", origin_, "running");
  // The status is valid here, so the stage word alone causes the failure; the second half turns
  // that round.
  chunk("a", "g", "summarise", 0, 1, "complete");
  auto chunks = load_synthesis_chunks(db(), "g");
  ASSERT_FALSE(chunks);
  EXPECT_EQ(chunks.error().kind(), ErrorKind::Db);
  EXPECT_NE(chunks.error().text().find("unknown ChunkStage: summarise"), std::string::npos);

  generation("h", origin_, "running");
  chunk("b", "h", "map", 0, 1, "done");
  auto other = load_synthesis_chunks(db(), "h");
  ASSERT_FALSE(other);
  EXPECT_NE(other.error().text().find("unknown ChunkStatus: done"), std::string::npos);
}

TEST_F(RequestRecords, StoppingEveryRunningConversionStopsItsStreamingRequestAndNothingElse) {
  // This one starts at rev 2 and run-2 at the default 1, so one step each gives the 3 and 2
  // expected below.
  generation("run-1", origin_, "running", "anthropic", 2);
  generation("run-2", origin_, "running");
  generation("review", origin_, "review");
  chunk("done", "run-1", "map", 0, 1, "complete");
  chunk("live", "run-1", "map", 1, 1, "streaming");
  // A streaming request under a conversion that is not running: it has to survive, since requests
  // are stopped only through the running conversions found.
  chunk("other-live", "review", "map", 0, 1, "streaming");
  EXPECT_TRUE(*streaming_chunk_exists(db(), "run-1"));
  auto ended = write_tx(vault_, [&](WriteTx& tx) { return stop_running_generations(tx, std::nullopt, "interrupted"); });
  ASSERT_TRUE(ended) << ended.error().display();
  EXPECT_EQ(*ended, 2);
  EXPECT_EQ(text("SELECT group_concat(id || ':' || status || ':' || stop_reason || ':' || rev, ' ') FROM "
                 "(SELECT * FROM exploration_generations ORDER BY id)"),
            "review:review::1 run-1:stopped:interrupted:3 run-2:stopped:interrupted:2");
  // The helper wrote updated_at as 1, so 50000 marks the one row the stop touched.
  EXPECT_EQ(text("SELECT group_concat(id || ':' || status || ':' || stop_reason || ':' || updated_at, ' ') FROM "
                 "(SELECT * FROM synthesis_chunks ORDER BY id)"),
            "done:complete::1 live:stopped:interrupted:50000 other-live:streaming::1");
  EXPECT_FALSE(*streaming_chunk_exists(db(), "run-1"));

  // The first stop left nothing running, so a repeat finds no work and still succeeds.
  auto none = write_tx(vault_, [&](WriteTx& tx) { return stop_running_generations(tx, std::nullopt, "interrupted"); });
  EXPECT_EQ(*none, 0);
}

TEST_F(RequestRecords, StoppingOneConversionLeavesOthersAndAnyEndedOneAsTheyAre) {
  generation("run", origin_, "running");
  generation("run-other", origin_, "running");
  ASSERT_TRUE(stop_conversion(vault_, "run", "cancelled"));
  EXPECT_EQ(get_generation(db(), "run")->stop_reason, "cancelled");
  EXPECT_EQ(get_generation(db(), "run-other")->status, ConversionStatus::Running);

  for (const char* status : {"review", "failed", "stopped"}) {
    generation(status, origin_, status);
    // Emptied after the set-up, so that anything found below comes from the stop itself.
    batches_.clear();
    ASSERT_TRUE(stop_conversion(vault_, status, "cancelled")) << status;
    // Status, rev and reason are joined without a separator: "review1" means rev is still 1 and
    // the reason still empty.
    EXPECT_EQ(text(std::string("SELECT status || rev || stop_reason FROM exploration_generations WHERE id = '") +
                   status + "'"),
              std::string(status) + "1");
    EXPECT_TRUE(batches_.empty()) << status;
  }
}

TEST_F(RequestRecords, ASaveWritesOnlyARequestThatStillStreams) {
  generation("run", origin_, "running");
  chunk("live", "run", "map", 0, 1, "streaming");
  batches_.clear();
  ASSERT_EQ(save_chunk_output(vault_, "live", "Dry oak [t1]", std::nullopt), true);
  EXPECT_EQ(text("SELECT output || '|' || model FROM synthesis_chunks WHERE id = 'live'"), "Dry oak [t1]|model-of-live");  // no model reported: the row keeps its own
  ASSERT_EQ(save_chunk_output(vault_, "live", "Dry oak [t1] holds", "model-b"), true);
  // A later save without a model must keep "model-b" from the save before, not return to the first
  // one.
  ASSERT_EQ(save_chunk_output(vault_, "live", "Dry oak [t1] holds.", std::nullopt), true);
  EXPECT_EQ(text("SELECT output || '|' || model FROM synthesis_chunks WHERE id = 'live'"), "Dry oak [t1] holds.|model-b");
  EXPECT_TRUE(batches_.empty());

  ASSERT_TRUE(stop_conversion(vault_, "run", "cancelled"));
  // The late save reports false, and the text check below shows that "more" was not stored.
  EXPECT_EQ(save_chunk_output(vault_, "live", "more", std::nullopt), false);
  EXPECT_EQ(text("SELECT output || '|' || status FROM synthesis_chunks WHERE id = 'live'"), "Dry oak [t1] holds.|stopped");
}

TEST_F(RequestRecords, AStopIsRefusedWhileTheVaultIsClosing) {
  generation("run", origin_, "running");
  vault_.shared->closing = true;
  auto refused = stop_conversion(vault_, "run", "cancelled");
  // Cleared before the first ASSERT, because a failing ASSERT leaves the test at once and would
  // keep the flag set.
  vault_.shared->closing = false;
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), kClosingText);
  EXPECT_EQ(get_generation(db(), "run")->status, ConversionStatus::Running);
}

}  // namespace
}  // namespace mor
