#include "app/platform/opener.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "core/testing/temp_dir.h"

namespace mor::app {
namespace {

namespace fs = std::filesystem;

// A desktop with no file manager on the bus and a stand-in program for
// folders that writes down what it was asked to open.
class FakeDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "data/applications");
    fs::create_directories(dir_ / "config");
    std::ofstream(dir_ / "opened.sh") << "#!/bin/sh\nprintf '%s' \"$1\" > '" << (dir_ / "opened.txt").string()
                                      << ".part' && mv '" << (dir_ / "opened.txt").string() << ".part' '"
                                      << (dir_ / "opened.txt").string() << "'\n";
    fs::permissions(dir_ / "opened.sh", fs::perms::owner_all);
    std::ofstream(dir_ / "data/applications/fake-files.desktop")
        << "[Desktop Entry]\nType=Application\nName=Fake files\nExec=" << (dir_ / "opened.sh").string()
        << " %u\nMimeType=inode/directory;\nNoDisplay=true\n";
    std::ofstream(dir_ / "config/mimeapps.list") << "[Default Applications]\ninode/directory=fake-files.desktop\n";
    setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (dir_ / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  }

  std::string opened() {
    for (int i = 0; i < 100 && !fs::exists(dir_ / "opened.txt"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(dir_ / "opened.txt");
    std::string text;
    std::getline(in, text);
    return text;
  }

  testing::TempDir dir_;
};

TEST_F(FakeDesktop, WithoutAFileManagerTheFolderIsOpened) {
  fs::create_directories(dir_ / "vault");
  std::ofstream(dir_ / "vault/moraine.db") << "x";
  auto shown = show_in_folder(dir_ / "vault/moraine.db");
  ASSERT_TRUE(shown) << shown.error();
  // A program that takes %u gets a local folder as its path.
  EXPECT_EQ(opened(), (dir_ / "vault").string());
}

TEST_F(FakeDesktop, NoProgramForTheAddressIsAReason) {
  auto refused = open_with_default("moraine-test-nothing-handles-this:x");
  ASSERT_FALSE(refused);
  EXPECT_FALSE(refused.error().empty());
}

}  // namespace
}  // namespace mor::app
