/*
 * Pins down how a folder tree is deleted when it holds links, when it is missing and when
 * something keeps it busy. The direct tests build real trees in a temporary folder and look at
 * what is left on disk. The retry tests pass hooks from a fake clock, so twenty seconds of waiting
 * cost no real time, and read the recorded attempts and sleeps afterwards. The last test covers
 * the emptiness check, which answers false for anything that is not an existing, empty folder.
 */
#include "app/tutorial/remove_tree.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/testing/temp_dir.h"

namespace mor::app {
namespace {

namespace fs = std::filesystem;

void put(const fs::path& p, std::string_view bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// A clock that only moves when the code under test sleeps.
struct FakeTime {
  std::chrono::steady_clock::time_point now{};
  std::vector<std::chrono::milliseconds> sleeps;
  int attempts = 0;

  // The closures hold a pointer to this object, so it must outlive the hooks. The sleep hook is
  // what moves the clock; without that step a retry loop that keeps failing would not reach its
  // deadline.
  RetryHooks hooks(std::function<Status(const fs::path&)> attempt) {
    RetryHooks h;
    h.now = [this] { return now; };
    h.sleep = [this](std::chrono::milliseconds d) {
      sleeps.push_back(d);
      now += d;
    };
    h.remove_once = [this, attempt = std::move(attempt)](const fs::path& p) {
      ++attempts;
      return attempt(p);
    };
    return h;
  }
};

Status busy(const fs::path&) { return fail(CoreError::io(std::make_error_code(std::errc::device_or_resource_busy))); }

TEST(RemoveTree, RemovesLinksInsideWithoutTouchingTheirTargets) {
  testing::TempDir dir;
  put(dir / "outside" / "precious.txt", "keep");
  put(dir / "victim" / "a" / "b" / "file.txt", "x");
  put(dir / "victim" / "top.txt", "x");
  fs::create_directory_symlink(dir / "outside", dir / "victim" / "a" / "linked-folder");
  fs::create_symlink(dir / "outside" / "precious.txt", dir / "victim" / "linked-file");
  // A check that follows links reports a dangling link as absent, so a removal built on one would
  // leave it behind and the folder could not be deleted.
  fs::create_symlink(dir / "nowhere", dir / "victim" / "dangling");

  ASSERT_TRUE(remove_tree(dir / "victim"));
  // symlink_status looks at the name itself, so even a leftover link with no target would fail
  // this check.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "victim")));
  EXPECT_TRUE(fs::exists(dir / "outside" / "precious.txt"));
}

TEST(RemoveTree, LinkAtTheTopIsRemovedItself) {
  testing::TempDir dir;
  put(dir / "outside" / "precious.txt", "keep");
  fs::create_directory_symlink(dir / "outside", dir / "link");
  ASSERT_TRUE(remove_tree(dir / "link"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "link")));
  EXPECT_TRUE(fs::exists(dir / "outside" / "precious.txt"));
}

TEST(RemoveTree, MissingFolderIsNotFound) {
  testing::TempDir dir;
  auto removed = remove_tree(dir / "missing");
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error().io_code(), std::errc::no_such_file_or_directory);
}

TEST(RemoveFolderWithRetry, FolderAlreadyGoneSucceedsAtOnce) {
  testing::TempDir dir;
  FakeTime time;
  ASSERT_TRUE(remove_folder_with_retry(dir / "missing", std::chrono::seconds(20), time.hooks(remove_tree)));
  EXPECT_EQ(time.attempts, 1);
  EXPECT_TRUE(time.sleeps.empty());
}

TEST(RemoveFolderWithRetry, KeepsTryingEvery250msUntilTheTimeIsUp) {
  testing::TempDir dir;
  FakeTime time;
  auto removed = remove_folder_with_retry(dir / "vault", std::chrono::seconds(20), time.hooks(busy));
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error().io_code(), std::errc::device_or_resource_busy);
  // Attempts at 0, 0.25, ..., 20 s: the one at the deadline is the last.
  EXPECT_EQ(time.attempts, 81);
  // 20 s divided by 250 ms gives 80 pauses, one between each two of the 81 attempts.
  ASSERT_EQ(time.sleeps.size(), 80u);
  for (auto d : time.sleeps) EXPECT_EQ(d, std::chrono::milliseconds(250));
}

TEST(RemoveFolderWithRetry, SucceedsOnceTheFilesAreLetGo) {
  testing::TempDir dir;
  put(dir / "vault" / "db", "x");
  FakeTime time;
  int held = 2;
  // held goes 2, 1, 0: the first two attempts are busy and the third really deletes, hence three
  // attempts and two sleeps.
  auto attempt = [&](const fs::path& p) { return held-- > 0 ? busy(p) : remove_tree(p); };
  ASSERT_TRUE(remove_folder_with_retry(dir / "vault", std::chrono::seconds(20), time.hooks(attempt)));
  EXPECT_EQ(time.attempts, 3);
  EXPECT_EQ(time.sleeps.size(), 2u);
  EXPECT_FALSE(fs::exists(dir / "vault"));
}

TEST(FolderIsEmpty, ListsTheFirstEntryOnly) {
  testing::TempDir dir;
  fs::create_directories(dir / "empty");
  // The file has no content, yet its name alone makes the folder non-empty.
  put(dir / "full" / "x", "");
  put(dir / "file", "");
  EXPECT_TRUE(folder_is_empty(dir / "empty"));
  EXPECT_FALSE(folder_is_empty(dir / "full"));
  EXPECT_FALSE(folder_is_empty(dir / "missing"));
  EXPECT_FALSE(folder_is_empty(dir / "file"));
}

}  // namespace
}  // namespace mor::app
