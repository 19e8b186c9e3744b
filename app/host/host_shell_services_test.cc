/*
 * Pins down what a host without windows does with requests a desktop shell would carry out.
 * Shortcut registrations are kept in a set, page events become output lines, and window or file
 * manager requests become refusal lines in a log stream the test supplies. Launch at login is the
 * exception: it writes a real desktop entry, but beneath the data folder. The services tests build
 * their object from a fresh temporary folder and a string stream, so the log can be compared
 * whole.
 */
#include "app/host/host_shell_services.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/fs/file_io.h"
#include "app/host/host_output.h"
#include "app/platform/shortcut.h"
#include "core/testing/temp_dir.h"

namespace mor::app {
namespace {

namespace fs = std::filesystem;

// The text must be a valid shortcut, because the parse result is dereferenced without a check.
Shortcut parsed(std::string_view text) { return *parse_shortcut(text); }

TEST(HostShortcutRegistrar, RemembersRegistrationsAndRefusesToReleaseAnUnknownOne) {
  HostShortcutRegistrar shortcuts;
  ASSERT_TRUE(shortcuts.register_shortcut(parsed("ctrl+shift+space")));
  ASSERT_TRUE(shortcuts.register_shortcut(parsed("Ctrl+Shift+J")));
  // Registering again keeps one registration, as the desktop's grab does.
  ASSERT_TRUE(shortcuts.register_shortcut(parsed("Shift+Ctrl+J")));
  // Entries are kept in one canonical spelling, so three calls leave two: "ctrl+shift+space" gains
  // its capitals, and "Shift+Ctrl+J" falls together with "Ctrl+Shift+J".
  EXPECT_EQ(shortcuts.registered(), (std::set<std::string>{"Ctrl+Shift+Space", "Ctrl+Shift+J"}));

  ASSERT_TRUE(shortcuts.unregister_shortcut(parsed("Ctrl+Shift+J")));
  // A second release is an error rather than a silent success, and it leaves the other
  // registration in place.
  auto again = shortcuts.unregister_shortcut(parsed("Ctrl+Shift+J"));
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "Ctrl+Shift+J is not registered");
  EXPECT_EQ(shortcuts.registered(), (std::set<std::string>{"Ctrl+Shift+Space"}));

  shortcuts.unregister_all();
  EXPECT_TRUE(shortcuts.registered().empty());
}

TEST(HostShellServices, LaunchAtLoginIsTheRealEntryInsideTheDataFolder) {
  testing::TempDir dir;
  std::ostringstream log;
  auto services = make_host_shell_services(dir.path(), log);
  ASSERT_TRUE(services) << services.error();
  Autostart& autostart = (*services)->autostart();
  const fs::path entry = dir / "config" / "autostart" / "app.moraine.desktop";
  EXPECT_EQ(host_autostart_entry(dir.path()), entry);

  EXPECT_EQ(autostart.is_enabled(), false);
  ASSERT_TRUE(autostart.enable(LoginStart::hidden));
  EXPECT_EQ(autostart.is_enabled(), true);
  auto text = read_file(entry);
  ASSERT_TRUE(text);
  // The newline in the pattern requires the flag to be the last thing on its line.
  EXPECT_NE(text->find(" --hidden\n"), std::string::npos) << *text;
  ASSERT_TRUE(autostart.disable());
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_EQ(autostart.is_enabled(), false);
  // An empty log shows that launch at login is carried out here, not refused like the window
  // operations.
  EXPECT_EQ(log.str(), "");
}

TEST(HostShellServices, AnEventGoesToItsWindowOrToBoth) {
  testing::TempDir dir;
  std::ostringstream log;
  std::vector<std::string> lines;
  auto services = make_host_shell_services(dir.path(), log, [&](std::string_view line) { lines.emplace_back(line); });
  ASSERT_TRUE(services) << services.error();
  (*services)->emit_to_pages("mor://conversion", "{}", "main");
  (*services)->emit_to_pages("mor://changed", "{}", std::nullopt);
  // A named window gets one line. Without a name the event is written twice, for "main" and then
  // for "capture", so two calls give three lines in this order.
  EXPECT_EQ(lines, (std::vector<std::string>{event_line("mor://conversion", "main", "{}"),
                                             event_line("mor://changed", "main", "{}"),
                                             event_line("mor://changed", "capture", "{}")}));
}

TEST(HostShellServices, WindowOperationsAreRefusedInTheLog) {
  testing::TempDir dir;
  std::ostringstream log;
  auto services = make_host_shell_services(dir.path(), log);
  ASSERT_TRUE(services) << services.error();
  ShellServices& s = **services;
  s.show_capture_bar("switch");
  s.resize_capture_window(240);
  s.hide_capture_window();
  s.show_main_window();
  s.begin_quit();
  // Comparing the whole text fixes one line per call, in call order, with the arguments spelled
  // out.
  EXPECT_EQ(log.str(),
            "[moraine-host] refused: showing the capture bar in mode \"switch\": the command host has no windows\n"
            "[moraine-host] refused: resizing the capture bar to 240: the command host has no windows\n"
            "[moraine-host] refused: hiding the capture bar: the command host has no windows\n"
            "[moraine-host] refused: showing the main window: the command host has no windows\n"
            "[moraine-host] refused: quitting (end the host's input instead): the command host has no windows\n");
}

TEST(HostShellServices, TheFileManagerIsRecordedAndRefusedWhateverTheEnvironment) {
  testing::TempDir dir;
  std::ostringstream log;
  auto services = make_host_shell_services(dir.path(), log);
  ASSERT_TRUE(services) << services.error();
  auto shown = (*services)->reveal_file(dir / "vault" / "moraine.db");
  ASSERT_FALSE(shown);
  EXPECT_EQ(shown.error(), "the command host does not open the file manager");
  // The request is recorded although it was refused, so a test can still see which path was asked
  // for.
  EXPECT_EQ((*services)->reveal_requests(), std::vector<std::filesystem::path>{dir / "vault" / "moraine.db"});
  EXPECT_EQ(log.str(), "[moraine-host] refused: showing " + (dir / "vault" / "moraine.db").string() +
                           " in the file manager: the command host never opens the desktop's programs\n");
}

}  // namespace
}  // namespace mor::app
