/*
 * Sends presses through the fake shortcuts into the real on_global_shortcut and compares the modes
 * that the fake shell recorded. The states hold the app state and the shell, while the shell's
 * handler holds the states only weakly, so the two do not keep each other alive.
 */
#include "app/commands/global_shortcut_handler.h"

#include <gtest/gtest.h>

#include "app/commands/fake_shell_services.h"
#include "app/commands/shortcut_registration.h"
#include "app/state/app_state.h"

namespace mor::app {
namespace {

using Modes = std::vector<std::string>;

// The settings are filled in before the start-up registration, which works from them.
class ShortcutPresses : public ::testing::Test {
 protected:
  ShortcutPresses() {
    state_->settings.capture_shortcut = "Ctrl+Shift+Space";
    state_->settings.switch_shortcut = "ctrl+shift+j";  // compared as shortcuts, not as texts
    states_->manage(state_);
    states_->manage_shell(shell_);
    register_startup_shortcuts(*state_, shell_->shortcuts());
  }
  // Must stay declared before shell_, whose initializer uses it; members are initialized in order
  // of declaration.
  std::shared_ptr<ManagedStates> states_ = std::make_shared<ManagedStates>();
  std::shared_ptr<AppState> state_ = std::make_shared<AppState>();
  std::shared_ptr<FakeShellServices> shell_ = std::make_shared<FakeShellServices>(states_);
};

TEST_F(ShortcutPresses, TheSwitchShortcutOpensSwitchAnyOtherCapture) {
  ASSERT_TRUE(shell_->shortcuts().press("Ctrl+Shift+Space"));
  ASSERT_TRUE(shell_->shortcuts().press("Ctrl+Shift+J"));
  // This shortcut is registered but stands in neither setting, so it shows that capture is the
  // fallback and not a match.
  ASSERT_TRUE(shell_->shortcuts().register_shortcut(*parse_shortcut("Alt+F3")));
  ASSERT_TRUE(shell_->shortcuts().press("Alt+F3"));
  EXPECT_EQ(shell_->shown(), (Modes{"capture", "switch", "capture"}));
}

TEST_F(ShortcutPresses, WithoutASwitchShortcutEveryPressCaptures) {
  {
    // The setting changes after registration, so the old shortcut still reaches the handler but no
    // longer matches.
    std::lock_guard lock(state_->settings_lock);
    state_->settings.switch_shortcut = "";
  }
  ASSERT_TRUE(shell_->shortcuts().press("Ctrl+Shift+J"));
  EXPECT_EQ(shell_->shown(), Modes{"capture"});
}

TEST_F(ShortcutPresses, ReleasesAndPressesWhileQuittingDoNothing) {
  // press() succeeds even though the handler ignores the event, so only the empty record at the
  // end proves that nothing opened.
  ASSERT_TRUE(shell_->shortcuts().press("Ctrl+Shift+Space", KeyState::released));
  state_->quitting = true;
  ASSERT_TRUE(shell_->shortcuts().press("Ctrl+Shift+Space"));
  ASSERT_TRUE(shell_->shortcuts().press("Ctrl+Shift+J"));
  EXPECT_TRUE(shell_->shown().empty());
}

// The shell is managed here but no app state is, so it is the missing state that stops the press.
TEST(ShortcutPressesBeforeSetup, DoNothing) {
  auto states = std::make_shared<ManagedStates>();
  auto shell = std::make_shared<FakeShellServices>(states);
  states->manage_shell(shell);
  ASSERT_TRUE(shell->shortcuts().register_shortcut(*parse_shortcut("Ctrl+Shift+Space")));
  ASSERT_TRUE(shell->shortcuts().press("Ctrl+Shift+Space"));
  EXPECT_TRUE(shell->shown().empty());
}

}  // namespace
}  // namespace mor::app
