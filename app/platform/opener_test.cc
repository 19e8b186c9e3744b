/*
 * Drives the opener against a fake desktop and checks what reached it or which reason came back.
 * The tests that expect something to open first count the lines the desktop has recorded, then
 * call the opener and look at the last opened entry beyond that count. The count is needed because
 * the desktop is reached through a reference from get() and may already hold lines. Files are made
 * in a temporary directory belonging to the fixture.
 */
#include "app/platform/opener.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "app/platform/fake_desktop.h"
#include "core/testing/temp_dir.h"

namespace mor::app {
namespace {

namespace fs = std::filesystem;

class Opener : public ::testing::Test {
 protected:
  FakeDesktop& desktop_ = FakeDesktop::get();
  testing::TempDir dir_;
};

TEST_F(Opener, WithoutAFileManagerTheFolderIsOpened) {
  fs::create_directories(dir_ / "vault");
  std::ofstream(dir_ / "vault/moraine.db") << "x";
  const size_t before = desktop_.read_lines().size();
  auto shown = show_in_folder(dir_ / "vault/moraine.db");
  ASSERT_TRUE(shown) << shown.error();
  // A program that takes %u gets a local folder as its path.
  EXPECT_EQ(desktop_.opened(before + 1).back(), (dir_ / "vault").string());
}

TEST_F(Opener, FilesThatWouldRunAreOnlyShownInTheirFolder) {
  std::ofstream(dir_ / "notes.txt") << "plain words";
  std::ofstream(dir_ / "launch.desktop") << "[Desktop Entry]\nType=Application\nName=X\nExec=touch /tmp/x\n";
  std::ofstream(dir_ / "script.sh") << "#!/bin/sh\necho hi\n";
  fs::permissions(dir_ / "script.sh", fs::perms::owner_all);
  fs::copy_file("/bin/true", dir_ / "tool");
  // Taking the execute bits away leaves the content as the only sign of a program, since copy_file
  // carries over the permissions of /bin/true.
  fs::permissions(dir_ / "tool", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(runs_when_opened(dir_ / "notes.txt"));
  EXPECT_TRUE(runs_when_opened(dir_ / "launch.desktop"));
  EXPECT_TRUE(runs_when_opened(dir_ / "script.sh"));
  EXPECT_TRUE(runs_when_opened(dir_ / "tool"));  // no execute bit, but a program by its content

  const size_t before = desktop_.read_lines().size();
  ASSERT_TRUE(open_file(dir_ / "notes.txt"));
  EXPECT_EQ(desktop_.opened(before + 1).back(), (dir_ / "notes.txt").string());
  ASSERT_TRUE(open_file(dir_ / "launch.desktop"));
  // Showing the folder counts as success too. The expected count is before + 2 because notes.txt
  // already added one opening.
  EXPECT_EQ(desktop_.opened(before + 2).back(), dir_.path().string());
}

TEST_F(Opener, OnlyExistingRegularFilesAreOpened) {
  // A FIFO exists but is not a regular file, so this reaches a different refusal than the missing
  // file below.
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  auto pipe = open_file(dir_ / "pipe");
  ASSERT_FALSE(pipe);
  EXPECT_EQ(pipe.error(), "“" + (dir_ / "pipe").string() + "” is not a regular file");
  auto missing = open_file(dir_ / "gone.txt");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory");
}

TEST_F(Opener, NoProgramForTheAddressIsAReason) {
  auto refused = open_with_default("moraine-test-nothing-handles-this:x");
  ASSERT_FALSE(refused);
  EXPECT_FALSE(refused.error().empty());
}

}  // namespace
}  // namespace mor::app
