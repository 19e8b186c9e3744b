// The reads' replies on a small vault of every shape, against a checked-in
// copy (MOR_UPDATE_GOLDEN=1 rewrites it): a change in how a read finds its
// rows must leave every reply the same byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/commands/testing/read_replies.h"
#include "app/state/app_state.h"
#include "core/testing/fixture_db.h"
#include "core/testing/shaped_vault.h"
#include "core/testing/temp_dir.h"
#include "core/vault/read_indexes.h"

namespace mor::app {
namespace {

// Points into the source tree, not the build folder, so an updating run changes the checked-in
// copy itself.
const std::filesystem::path kGolden =
    std::filesystem::path(MOR_SOURCE_DIR) / "app/commands/testdata/read_replies.txt";

// Evaluates `status` once and prints its text with the error. ASSERT_TRUE returns from the
// enclosing function, so this only works where that function returns void.
#define MUST(status)                                                 \
  do {                                                               \
    auto done = (status);                                            \
    ASSERT_TRUE(done) << #status << ": " << done.error().display(); \
  } while (0)

class ReadReplies : public ::testing::Test {
 protected:
  void SetUp() override {
    auto vault = open_vault(dir_ / "vault", "bench");
    ASSERT_TRUE(vault) << vault.error().display();
    auto state = std::make_shared<AppState>();
    state->vault = std::move(*vault);
    // The fixture keeps its own Vault value, so that the tests can seed and alter the database
    // directly while the commands reach it through states_.
    vault_ = state->vault;
    states_->manage(state);
    auto& w = vault_.shared->writer;
    // The rows cover cases that reads can get wrong. Hull and Mast share last_active_at 40, so
    // activity alone cannot order them. Gone has the highest value, 50, but is marked deleted, so
    // a read that forgot to leave it out would tend to put it first.
    testing::must_exec(w, R"(
      INSERT INTO folders(id, name, created_at, updated_at) VALUES ('f', 'Workshop', 1, 1);
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, folder_id) VALUES
        ('p', 'Boat', 30, 1, 1, 'f'), ('away', 'Elsewhere', 20, 1, 1, NULL);
      INSERT INTO contexts(id, parent_id, title, last_active_at, created_at, updated_at) VALUES
        ('c', 'p', 'Hull', 40, 1, 1), ('c2', 'p', 'Mast', 40, 2, 2), ('gone', 'p', 'Gone', 50, 1, 1);
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, finished) VALUES
        ('done', 'Finished work', 10, 1, 1, 'abandoned');
      UPDATE contexts SET deleted_at = 60 WHERE id = 'gone';
    )");
    // The seeding comes after the rows above because it names the contexts c, c2 and away.
    MUST(testing::seed_shaped_context(w, "c", 120, 1'000'000));
    MUST(testing::seed_shaped_context(w, "c2", 30, 1'200'000));
    MUST(testing::link_thoughts(w, "c", 6));
    MUST(testing::vary_thoughts(w, "c", "away"));
    MUST(testing::vary_thoughts(w, "c2", "c"));
    MUST(testing::surround_context(vault_, "c"));
  }

  // Compares every reply with the recorded one, line by line so that a difference names its call.
  void expect_recorded_replies() {
    std::vector<ReadCall> calls;
    // Includes the deleted `gone` and `missing`, which is never inserted above, so the answers for
    // contexts that cannot be read are recorded too. The order here is the order in the recorded
    // file.
    for (const char* context : {"c", "c2", "p", "done", "gone", "c-old-1", "missing"}) {
      auto more = context_read_calls(vault_.shared->writer, context, PageSizes{{5}, 6});
      calls.insert(calls.end(), more.begin(), more.end());
    }
    auto lists = vault_read_calls({"beneath 12", "answer", "margin", "note body"});
    calls.insert(calls.end(), lists.begin(), lists.end());
    const std::string replies = record_replies(states_, calls);
    // The temporary stream closes at the end of this statement, before the file is opened for
    // reading. In an updating run the comparison is therefore against what was just written; only
    // a run without the variable checks anything.
    if (getenv("MOR_UPDATE_GOLDEN")) std::ofstream(kGolden, std::ios::binary) << replies;
    std::ifstream in(kGolden, std::ios::binary);
    ASSERT_TRUE(in) << kGolden;
    const std::string expected{std::istreambuf_iterator<char>(in), {}};
    std::istringstream got_lines(replies), want_lines(expected);
    std::string got, want, call;
    for (int line = 1; std::getline(want_lines, want); ++line) {
      ASSERT_TRUE(std::getline(got_lines, got)) << "the replies end before line " << line;
      if (want.starts_with("== ")) call = want;
      if (got == want) continue;
      size_t at = 0;
      while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
      // Shows up to 200 characters before the difference and 200 from it on: a difference at 950
      // prints 750 to 1149, one at 120 prints from 0. `from` never passes `at`, which is within
      // both strings, so substr cannot throw.
      const size_t from = at > 200 ? at - 200 : 0;
      FAIL() << "line " << line << ", " << call << "\ndiffers at character " << at << "\n  got:  …"
             << got.substr(from, 400) << "\n  want: …" << want.substr(from, 400);
    }
    // The loop is driven by the recorded lines, so surplus replies show up only here.
    EXPECT_FALSE(std::getline(got_lines, got)) << "more replies than recorded";
  }

  // Declared first and so destroyed last, after the vault and the states that use the folder.
  testing::TempDir dir_;
  Vault vault_;
  std::shared_ptr<ManagedStates> states_ = std::make_shared<ManagedStates>();
};

TEST_F(ReadReplies, EveryReadAnswersAsRecorded) { expect_recorded_replies(); }

// As a big vault reads before its read indexes are made, or one whose indexes a build that lacks them left out.
TEST_F(ReadReplies, EveryReadAnswersTheSameWithoutTheReadIndexes) {
  for (const ReadIndex& index : read_indexes())
    testing::must_exec(vault_.shared->writer, "DROP INDEX " + std::string(index.name));
  // Has to follow the drops: it brings the open vault's knowledge of its indexes up to date.
  ASSERT_TRUE(note_read_indexes(*vault_.shared));
  // Without this check the test could pass while still reading through the indexes.
  ASSERT_FALSE(vault_.shared->reader->has_read_indexes());
  expect_recorded_replies();
}

}  // namespace
}  // namespace mor::app
