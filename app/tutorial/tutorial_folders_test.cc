/*
 * Exercises the check, the reset and the preparation of the tutorial folder against real files in
 * a temporary folder. Refusal tests compare the exact message, then confirm that neither the
 * folder nor whatever a link points at has changed. Reset tests that need time or failures pass in
 * a fake that counts removal attempts by folder name, moves its clock on each sleep and collects
 * warnings. Folders not listed as busy are really deleted, so the disk shows how far a reset got.
 */
#include "app/tutorial/tutorial_folders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/testing/temp_dir.h"

namespace mor::app {
namespace {

namespace fs = std::filesystem;

void put(const fs::path& p, std::string_view bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// A file that cannot be opened gives an empty string, so comparing with a non-empty text also
// proves the file is there.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// Does not follow links, so a dangling link still counts as present.
bool present(const fs::path& p) { return fs::exists(fs::symlink_status(p)); }

// A monotonic clock that moves only when reset sleeps, and a removal that
// fails for the folders named busy.
struct FakeReset {
  std::chrono::steady_clock::time_point now{};
  std::vector<std::string> busy;
  // Keyed by the last part of the path, such as "vault". Reading a missing name with [] would
  // insert it, so a test that a folder was left alone uses count() instead.
  std::map<std::string, int> attempts;
  std::vector<std::string> warnings;

  ResetHooks hooks() {
    ResetHooks h;
    h.retry.now = [this] { return now; };
    h.retry.sleep = [this](std::chrono::milliseconds d) { now += d; };
    // The attempt is counted before the busy test, so failed tries are included. The list is read
    // through this at each call, which lets a test name its busy folders before or after taking
    // the hooks; the fake must outlive them.
    h.retry.remove_once = [this](const fs::path& p) -> Status {
      std::string name = p.filename().string();
      ++attempts[name];
      if (std::find(busy.begin(), busy.end(), name) != busy.end())
        return fail(CoreError::io(std::make_error_code(std::errc::device_or_resource_busy)));
      return remove_tree(p);
    };
    h.warn = [this](const std::string& line) { warnings.push_back(line); };
    return h;
  }
};

class TutorialFolders : public ::testing::Test {
 protected:
  // The marker is what lets a folder with this content pass the check. notes.txt lies outside the
  // three folders a reset clears and shows that the rest is kept.
  void fill_tutorial() {
    put(tutorial_ / ".moraine-tutorial", kTutorialMarkerText);
    put(tutorial_ / "vault" / "vault.db", "db");
    put(tutorial_ / "config" / "device.json", "{}");
    put(tutorial_ / "webview" / "local" / "storage", "x");
    put(tutorial_ / "notes.txt", "stays");
  }

  testing::TempDir dir_;
  // Built from dir_, and members are initialised in declaration order, so dir_ must stay above it.
  // This is only a path: each test creates the folder itself if it needs one.
  fs::path base_ = dir_ / "base";
  fs::path tutorial_ = base_ / "tutorial";
};

TEST_F(TutorialFolders, SamePathComparesComponents) {
  EXPECT_TRUE(same_path("/a/b", "/a/b/"));
  EXPECT_TRUE(same_path("/a//b", "/a/./b"));
  EXPECT_FALSE(same_path("/a/b", "/a/c"));
  EXPECT_FALSE(same_path("/a/b", "/a"));
}

TEST_F(TutorialFolders, CheckRefusesAFolderOutOfPlace) {
  struct Case {
    fs::path tutorial;
    fs::path base;
  };
  // In turn: a wrong name, one level too deep, another parent, the base itself, and a different
  // letter case. The paths need not exist, because placement is judged before the disk is looked
  // at.
  const Case cases[] = {
      {"/b/other", "/b"},
      {"/b/x/tutorial", "/b"},
      {"/tutorial", "/b"},
      {"/b", "/b"},
      {"/b/Tutorial", "/b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tutorial.string());
    auto checked = check_tutorial_folder(c.tutorial, c.base);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), c.tutorial.string() + " is not the tutorial folder");
  }
  // Both spellings reduce to the same components, and nothing exists there yet, so the folder
  // passes as missing.
  EXPECT_TRUE(check_tutorial_folder(base_ / "tutorial/", base_ / "."));
}

TEST_F(TutorialFolders, LinkedTutorialFolderIsRefusedAndNothingChanges) {
  // The link's target has a vault of its own, so a reset that followed the link would delete this
  // file.
  put(dir_ / "real" / "vault" / "vault.db", "the user's own");
  fs::create_directories(base_);
  fs::create_directory_symlink(dir_ / "real", tutorial_);
  const std::string refusal = tutorial_.string() + " is a link, not a folder of the tutorial's own";

  auto checked = check_tutorial_folder(tutorial_, base_);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error(), refusal);

  FakeReset fake;
  auto reset = reset_tutorial_folder(base_, fake.hooks());
  ASSERT_FALSE(reset);
  EXPECT_EQ(reset.error(), refusal);
  // No attempt at all means the refusal came before the first removal, not from a removal that
  // failed.
  EXPECT_TRUE(fake.attempts.empty());

  auto prepared = prepare_tutorial_folder(base_);
  ASSERT_FALSE(prepared);
  EXPECT_EQ(prepared.error(), refusal);

  EXPECT_EQ(slurp(dir_ / "real" / "vault" / "vault.db"), "the user's own");
  // Preparing through the link would have left a marker in the real folder.
  EXPECT_FALSE(present(dir_ / "real" / ".moraine-tutorial"));
}

TEST_F(TutorialFolders, DanglingLinkIsRefusedToo) {
  fs::create_directories(base_);
  // With no target, a test that follows links sees nothing here and would take the folder as
  // missing; only looking at the link itself catches it.
  fs::create_directory_symlink(dir_ / "nowhere", tutorial_);
  EXPECT_FALSE(check_tutorial_folder(tutorial_, base_));
  EXPECT_FALSE(prepare_tutorial_folder(base_));
  // Creating the folder through the link could have made its target.
  EXPECT_FALSE(present(dir_ / "nowhere"));
}

TEST_F(TutorialFolders, UnmarkedFolderWithFilesIsRefused) {
  put(tutorial_ / "mine.txt", "not the tutorial's");
  const std::string refusal = tutorial_.string() + " holds files the tutorial did not make; nothing was changed";
  auto checked = check_tutorial_folder(tutorial_, base_);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error(), refusal);

  // The default hooks are enough here, since the check refuses before any removal or wait.
  auto reset = reset_tutorial_folder(base_);
  ASSERT_FALSE(reset);
  EXPECT_EQ(reset.error(), refusal);
  auto prepared = prepare_tutorial_folder(base_);
  ASSERT_FALSE(prepared);
  EXPECT_EQ(prepared.error(), refusal);
  EXPECT_FALSE(present(tutorial_ / ".moraine-tutorial"));
}

TEST_F(TutorialFolders, TutorialNameTakenByAFileIsRefused) {
  // put makes the parent folders, so the base is a real folder and only the last name is a regular
  // file. It has no marker beneath it and does not count as an empty folder, which leads to the
  // refusal.
  put(tutorial_, "a file");
  auto checked = check_tutorial_folder(tutorial_, base_);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error(), tutorial_.string() + " holds files the tutorial did not make; nothing was changed");
}

TEST_F(TutorialFolders, EmptyFolderIsAcceptedAndMarked) {
  fs::create_directories(tutorial_);
  auto prepared = prepare_tutorial_folder(base_);
  ASSERT_TRUE(prepared) << prepared.error();
  EXPECT_EQ(*prepared, tutorial_);
  // The text is spelled out instead of using the constant, so a change to the wording shows up
  // here.
  EXPECT_EQ(slurp(tutorial_ / ".moraine-tutorial"),
            "Moraine tutorial data. Safe to delete; your own data is not in this folder.\n");
}

TEST_F(TutorialFolders, PrepareCreatesMissingFolders) {
  // Not even the base exists at this point, so the parents have to be created too.
  auto prepared = prepare_tutorial_folder(base_);
  ASSERT_TRUE(prepared) << prepared.error();
  EXPECT_TRUE(fs::is_directory(tutorial_));
  EXPECT_EQ(slurp(tutorial_ / ".moraine-tutorial"), kTutorialMarkerText);
}

TEST_F(TutorialFolders, MarkerWithOtherContentCountsAndIsKept) {
  put(tutorial_ / ".moraine-tutorial", "something else");
  // Makes the folder non-empty, so that the marker's presence is the one thing that can get it
  // accepted.
  put(tutorial_ / "vault" / "vault.db", "db");
  ASSERT_TRUE(check_tutorial_folder(tutorial_, base_));
  ASSERT_TRUE(prepare_tutorial_folder(base_));
  EXPECT_EQ(slurp(tutorial_ / ".moraine-tutorial"), "something else");
}

TEST_F(TutorialFolders, PrepareReportsAFolderThatCannotBeMade) {
  // Nothing can be looked up beneath a regular file, so the check takes the tutorial folder as
  // missing and passes. The error comes from the creation step that follows.
  put(base_, "a file where the base folder should be");
  auto prepared = prepare_tutorial_folder(base_);
  ASSERT_FALSE(prepared);
  EXPECT_EQ(prepared.error(), "the tutorial folder could not be made: Not a directory");
}

TEST_F(TutorialFolders, ResetWithoutATutorialFolderCreatesNothing) {
  fs::create_directories(base_);
  ASSERT_TRUE(reset_tutorial_folder(base_));
  EXPECT_FALSE(present(tutorial_));
}

TEST_F(TutorialFolders, ResetEmptiesTheThreeFoldersAndKeepsTheRest) {
  fill_tutorial();
  put(dir_ / "outside" / "precious", "keep");
  // This link sits inside the vault, where it is dropped like any other entry; a link in place of
  // the vault is refused, as the next test shows.
  fs::create_directory_symlink(dir_ / "outside", tutorial_ / "vault" / "link");
  FakeReset fake;
  ASSERT_TRUE(reset_tutorial_folder(base_, fake.hooks()));
  EXPECT_FALSE(present(tutorial_ / "vault"));
  EXPECT_FALSE(present(tutorial_ / "config"));
  EXPECT_FALSE(present(tutorial_ / "webview"));
  EXPECT_TRUE(present(tutorial_ / ".moraine-tutorial"));
  EXPECT_EQ(slurp(tutorial_ / "notes.txt"), "stays");
  EXPECT_EQ(slurp(dir_ / "outside" / "precious"), "keep");
  EXPECT_TRUE(fake.warnings.empty());
}

TEST_F(TutorialFolders, ResetRefusesALinkedVault) {
  put(tutorial_ / ".moraine-tutorial", kTutorialMarkerText);
  put(dir_ / "real-vault" / "vault.db", "the user's own");
  fs::create_directory_symlink(dir_ / "real-vault", tutorial_ / "vault");
  // Would be removed after the vault, so its survival shows that the reset stopped there.
  put(tutorial_ / "config" / "device.json", "{}");
  FakeReset fake;
  auto reset = reset_tutorial_folder(base_, fake.hooks());
  ASSERT_FALSE(reset);
  EXPECT_EQ(reset.error(), (tutorial_ / "vault").string() + " is a link, not a folder of the tutorial's own");
  EXPECT_TRUE(fake.attempts.empty());
  EXPECT_TRUE(present(tutorial_ / "vault"));
  EXPECT_TRUE(present(tutorial_ / "config" / "device.json"));
  EXPECT_EQ(slurp(dir_ / "real-vault" / "vault.db"), "the user's own");
}

TEST_F(TutorialFolders, ResetWaitsTwentySecondsForAHeldVaultThenRefuses) {
  fill_tutorial();
  FakeReset fake;
  fake.busy = {"vault"};
  const auto start = fake.now;
  auto reset = reset_tutorial_folder(base_, fake.hooks());
  ASSERT_FALSE(reset);
  EXPECT_EQ(reset.error(), "the tutorial's database is still in use, so it was not reset: Device or resource busy");
  // 20 s in steps of 250 ms is 80 sleeps, with one more attempt at the deadline.
  EXPECT_EQ(fake.attempts["vault"], 81);
  EXPECT_EQ(fake.now - start, std::chrono::seconds(20));
  // Nothing after the first refusal is touched.
  EXPECT_EQ(fake.attempts.count("config"), 0u);
  EXPECT_TRUE(present(tutorial_ / "config" / "device.json"));
}

TEST_F(TutorialFolders, ResetWaitsFiveSecondsForHeldSettings) {
  fill_tutorial();
  FakeReset fake;
  fake.busy = {"config"};
  auto reset = reset_tutorial_folder(base_, fake.hooks());
  ASSERT_FALSE(reset);
  EXPECT_EQ(reset.error(), "the tutorial's settings could not be reset: Device or resource busy");
  // 5 s in steps of 250 ms is 20 sleeps, so 21 attempts.
  EXPECT_EQ(fake.attempts["config"], 21);
  EXPECT_FALSE(present(tutorial_ / "vault"));  // already gone, as the order says
  EXPECT_TRUE(present(tutorial_ / "webview"));
}

TEST_F(TutorialFolders, HeldPageStorageIsOnlyAWarning) {
  fill_tutorial();
  FakeReset fake;
  fake.busy = {"webview"};
  // Succeeds although the page storage was held for its full 20 s; the failure shows up only in
  // the warnings.
  ASSERT_TRUE(reset_tutorial_folder(base_, fake.hooks()));
  EXPECT_EQ(fake.attempts["webview"], 81);
  ASSERT_EQ(fake.warnings.size(), 1u);
  EXPECT_EQ(fake.warnings[0], "[moraine] the tutorial's page storage could not be cleared: Device or resource busy");
  EXPECT_FALSE(present(tutorial_ / "vault"));
  EXPECT_FALSE(present(tutorial_ / "config"));
}

}  // namespace
}  // namespace mor::app
