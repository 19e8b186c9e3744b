/*
 * Checks the autostart entry in two layers. The first tests work on text and paths alone: where
 * the entry lies, what it says, how arguments are escaped and when it counts as hidden. The
 * fixture tests then drive XdgAutostart against real files in a temporary folder, including places
 * where a file or folder is in the way.
 */
#include "app/platform/xdg_autostart.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "app/fs/file_io.h"
#include "app/platform/desktop_entry.h"
#include "core/testing/temp_dir.h"

namespace mor::app {
namespace {

namespace fs = std::filesystem;

// A fixed environment, so the real one has no say. A variable mapped to "" is found and empty,
// which differs from one left out.
EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(AutostartEntryPath, ConfigHomeWhenAbsoluteElseHome) {
  EXPECT_EQ(*autostart_entry_path(env_of({{"XDG_CONFIG_HOME", "/c"}, {"HOME", "/h"}})),
            fs::path("/c/autostart/app.moraine.desktop"));
  EXPECT_EQ(*autostart_entry_path(env_of({{"XDG_CONFIG_HOME", "rel"}, {"HOME", "/h"}})),
            fs::path("/h/.config/autostart/app.moraine.desktop"));
  EXPECT_EQ(*autostart_entry_path(env_of({{"XDG_CONFIG_HOME", ""}, {"HOME", "/h"}})),
            fs::path("/h/.config/autostart/app.moraine.desktop"));
  EXPECT_FALSE(autostart_entry_path(env_of({})));
}

TEST(AutostartEntry, ExecStartsTheProgramHiddenOrWithItsWindow) {
  struct Case {
    LoginStart start;
    const char* exec;
  };
  const Case cases[] = {
      {LoginStart::hidden, "Exec=/opt/moraine/bin/moraine --hidden\n"},
      {LoginStart::shown, "Exec=/opt/moraine/bin/moraine\n"},
  };
  for (const auto& c : cases) {
    auto text = autostart_entry_text("/opt/moraine/bin/moraine", c.start);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, std::string("[Desktop Entry]\n"
                                 "Type=Application\n"
                                 "Name=Moraine\n") +
                         c.exec + "Terminal=false\n");
    // A line break in the path would end the Exec line and let the rest pass as another key, so no
    // entry text is made.
    EXPECT_FALSE(autostart_entry_text("/opt/mor\naine", c.start));
  }
}

// Two rounds of escaping apply: first the quoting of Exec arguments, then that of desktop-entry
// strings, which doubles each backslash. /x/$HOME becomes "/x/\$HOME" and then "/x/\\$HOME" in the
// file; the C++ literals double the backslashes once more. A percent sign is doubled without
// needing quotes.
TEST(AutostartEntry, ExecArgumentsAreQuotedAndEscaped) {
  struct Case {
    const char* arg;
    const char* written;
  };
  const Case cases[] = {
      {"/usr/bin/moraine", "/usr/bin/moraine"},
      {"/home/a b/moraine", "\"/home/a b/moraine\""},
      {"/x/100%/moraine", "/x/100%%/moraine"},
      {"/x/$HOME", "\"/x/\\\\$HOME\""},     // \$ quoted, then the backslash doubled
      {"/x/a\"b", "\"/x/a\\\\\"b\""},
      {"/x/back\\slash", "\"/x/back\\\\\\\\slash\""},  // four backslashes for one
      {"/x/it's", "\"/x/it's\""},
  };
  for (const auto& c : cases) EXPECT_EQ(exec_argument(c.arg), c.written) << c.arg;
}

// Spaces around the equals sign and a CRLF ending are accepted. The last case has the key in
// another group ahead of the entry's own, where it must not count.
TEST(AutostartEntry, HiddenTrueInTheEntryGroupOnly) {
  EXPECT_FALSE(entry_is_hidden("[Desktop Entry]\nExec=x\n"));
  EXPECT_TRUE(entry_is_hidden("[Desktop Entry]\nExec=x\nHidden=true\n"));
  EXPECT_TRUE(entry_is_hidden("[Desktop Entry]\nHidden = true\r\n"));
  EXPECT_FALSE(entry_is_hidden("[Desktop Entry]\nHidden=false\n"));
  EXPECT_FALSE(entry_is_hidden("[Desktop Entry]\n# Hidden=true\n"));
  EXPECT_FALSE(entry_is_hidden("[Desktop Action x]\nHidden=true\n[Desktop Entry]\nExec=x\n"));
}

class XdgAutostartFile : public ::testing::Test {
 protected:
  fs::path entry() const { return dir_ / "config" / "autostart" / "app.moraine.desktop"; }
  // Has to stay declared before autostart_, whose initializer calls entry() and so reads dir_.
  testing::TempDir dir_;
  XdgAutostart autostart_{entry(), "/opt/moraine/bin/moraine"};
};

TEST_F(XdgAutostartFile, EnableWritesTheEntryDisableRemovesIt) {
  // Not even the folders exist yet. An error would compare unequal to false, so this also shows
  // that the read did not fail.
  EXPECT_EQ(autostart_.is_enabled(), false);
  ASSERT_TRUE(autostart_.enable(LoginStart::hidden));
  EXPECT_EQ(autostart_.is_enabled(), true);
  auto text = read_file(entry());
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, *autostart_entry_text("/opt/moraine/bin/moraine", LoginStart::hidden));
  EXPECT_FALSE(fs::exists(fs::path(entry()) += ".tmp"));

  ASSERT_TRUE(autostart_.enable(LoginStart::hidden));  // again: the same file
  EXPECT_EQ(*read_file(entry()), *text);

  // Enabled again for a start with the window shown: the entry is replaced.
  ASSERT_TRUE(autostart_.enable(LoginStart::shown));
  EXPECT_EQ(*read_file(entry()), *autostart_entry_text("/opt/moraine/bin/moraine", LoginStart::shown));
  EXPECT_EQ(autostart_.is_enabled(), true);

  ASSERT_TRUE(autostart_.disable());
  EXPECT_FALSE(fs::exists(entry()));
  EXPECT_EQ(autostart_.is_enabled(), false);
  ASSERT_TRUE(autostart_.disable());  // nothing to remove is no failure
}

TEST_F(XdgAutostartFile, AnEntryHiddenByTheDesktopCountsAsOffAndIsReplaced) {
  fs::create_directories(entry().parent_path());
  // The unnamed stream closes at the end of the statement, so the text is on disk before the next
  // read.
  std::ofstream(entry()) << "[Desktop Entry]\nType=Application\nExec=/old/moraine --hidden\nHidden=true\n";
  EXPECT_EQ(autostart_.is_enabled(), false);
  ASSERT_TRUE(autostart_.enable(LoginStart::hidden));
  EXPECT_EQ(autostart_.is_enabled(), true);
  ASSERT_TRUE(autostart_.disable());
  EXPECT_FALSE(fs::exists(entry()));
}

// The path runs through a regular file, which gives "Not a directory" instead of "no such file".
// is_enabled() must therefore report an error and not "off".
TEST_F(XdgAutostartFile, AFileInTheFoldersPlaceFailsWithItsReason) {
  fs::create_directories(dir_ / "config");
  std::ofstream(dir_ / "config" / "autostart") << "not a folder";
  auto written = autostart_.enable(LoginStart::hidden);
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().find("Not a directory"), std::string::npos) << written.error();
  auto enabled = autostart_.is_enabled();
  ASSERT_FALSE(enabled);
  EXPECT_NE(enabled.error().find("Not a directory"), std::string::npos) << enabled.error();
}

// Something exists at the path but cannot be read as a file, so it is not taken for a missing
// entry; nor can a file replace the folder.
TEST_F(XdgAutostartFile, AFolderInTheEntrysPlaceIsAReadFailure) {
  fs::create_directories(entry());
  auto enabled = autostart_.is_enabled();
  ASSERT_FALSE(enabled);
  EXPECT_FALSE(enabled.error().empty());
  EXPECT_FALSE(autostart_.enable(LoginStart::hidden));
}

// Tied to the name of the test binary: renaming that build target means changing this text.
TEST(RunningExecutable, IsThisTestProgram) {
  auto exe = running_executable();
  ASSERT_TRUE(exe);
  EXPECT_EQ(exe->filename(), "app_platform_tests");
}

}  // namespace
}  // namespace mor::app
