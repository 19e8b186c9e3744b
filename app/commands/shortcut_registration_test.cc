/*
 * Checks the swap and the start-up registration against a fake that logs its calls and can pretend
 * a shortcut is held elsewhere. The tests compare the log, whose order matters, as well as the
 * shortcuts left registered and the exact failure texts.
 */
#include "app/commands/shortcut_registration.h"

#include <gtest/gtest.h>

#include "app/platform/fake_global_shortcuts.h"

namespace mor::app {
namespace {

using Calls = std::vector<std::string>;

TEST(ShortcutSwap, ReleasesTheOldThenRegistersTheNew) {
  struct Case {
    std::optional<std::string_view> old;
    Calls calls;
  };
  // Each row gives the old text passed in and the calls expected. Only the first row has an old
  // text that parses, so only it expects an unregister call.
  const Case cases[] = {
      {"Ctrl+Shift+Space", {"unregister Ctrl+Shift+Space", "register Ctrl+Alt+K"}},
      {std::nullopt, {"register Ctrl+Alt+K"}},
      {"", {"register Ctrl+Alt+K"}},
      {"Ctrl+Nope", {"register Ctrl+Alt+K"}},  // an old text that does not parse is let go
  };
  for (const auto& c : cases) {
    FakeGlobalShortcuts shortcuts;
    ASSERT_TRUE(shortcuts.register_shortcut(*parse_shortcut("Ctrl+Shift+Space")));
    // The setup registration is logged too; clearing leaves only the calls of the swap.
    shortcuts.clear_calls();
    ASSERT_TRUE(swap_shortcut_registration(shortcuts, "Ctrl+Alt+K", c.old));
    EXPECT_EQ(shortcuts.calls(), c.calls) << (c.old ? *c.old : "none");
    // Only the new shortcut is looked for: in the last three rows nothing releases
    // Ctrl+Shift+Space, so it stays registered beside it.
    EXPECT_TRUE(shortcuts.registered().contains("Ctrl+Alt+K"));
  }
}

TEST(ShortcutSwap, ATextThatDoesNotParseChangesNothing) {
  FakeGlobalShortcuts shortcuts;
  ASSERT_TRUE(shortcuts.register_shortcut(*parse_shortcut("Ctrl+Shift+Space")));
  shortcuts.clear_calls();
  // The trailing "+" leaves an empty last name, so parsing fails before the release and the log
  // stays empty.
  auto swapped = swap_shortcut_registration(shortcuts, "Ctrl+Shift+", "Ctrl+Shift+Space");
  ASSERT_FALSE(swapped);
  EXPECT_EQ(swapped.error(), "'Ctrl+Shift+' is not a valid shortcut (an empty name between \"+\" signs)");
  EXPECT_TRUE(shortcuts.calls().empty());
  EXPECT_EQ(shortcuts.registered(), std::set<std::string>{"Ctrl+Shift+Space"});
}

TEST(ShortcutSwap, AShortcutHeldElsewhereBringsTheOldOneBack) {
  FakeGlobalShortcuts shortcuts;
  ASSERT_TRUE(shortcuts.register_shortcut(*parse_shortcut("Ctrl+Shift+Space")));
  shortcuts.clear_calls();
  shortcuts.hold_elsewhere("Ctrl+Alt+K");
  // The lower-case text shows two spellings at work: the failure text repeats it as typed, while
  // the log has the parsed form, Ctrl+Alt+K.
  auto swapped = swap_shortcut_registration(shortcuts, "ctrl+alt+k", "Ctrl+Shift+Space");
  ASSERT_FALSE(swapped);
  EXPECT_EQ(swapped.error(), "Could not register ctrl+alt+k: the key is taken. Another application may be using it.");
  // The refused attempt is logged as well; the third call is the old shortcut being put back.
  EXPECT_EQ(shortcuts.calls(),
            (Calls{"unregister Ctrl+Shift+Space", "register Ctrl+Alt+K", "register Ctrl+Shift+Space"}));
  EXPECT_EQ(shortcuts.registered(), std::set<std::string>{"Ctrl+Shift+Space"});
}

TEST(ShortcutSwap, AFailedComebackOfTheOldOneIsIgnored) {
  FakeGlobalShortcuts shortcuts;
  ASSERT_TRUE(shortcuts.register_shortcut(*parse_shortcut("Ctrl+Shift+Space")));
  shortcuts.hold_elsewhere("Ctrl+Alt+K");
  // Held only after it was registered, so the release goes through but registering it again is
  // refused. The swap still reports just the new shortcut's failure, and neither is left
  // registered.
  shortcuts.hold_elsewhere("Ctrl+Shift+Space");  // taken while it was released
  auto swapped = swap_shortcut_registration(shortcuts, "Ctrl+Alt+K", "Ctrl+Shift+Space");
  ASSERT_FALSE(swapped);
  EXPECT_EQ(swapped.error(), "Could not register Ctrl+Alt+K: the key is taken. Another application may be using it.");
  EXPECT_TRUE(shortcuts.registered().empty());
}

// Gives every test a fresh state and a fresh fake, so neither failure texts nor calls carry over.
class StartupShortcuts : public ::testing::Test {
 protected:
  void stored(std::string capture, std::string switch_) {
    state_.settings.capture_shortcut = std::move(capture);
    state_.settings.switch_shortcut = std::move(switch_);
  }
  // Returns what the registration printed to stderr; capturing has to begin before the call, and
  // fetching the text ends it.
  std::string run() {
    ::testing::internal::CaptureStderr();
    register_startup_shortcuts(state_, shortcuts_);
    return ::testing::internal::GetCapturedStderr();
  }
  AppState state_;
  FakeGlobalShortcuts shortcuts_;
};

TEST_F(StartupShortcuts, CaptureThenSwitch) {
  stored("Ctrl+Shift+Space", "Ctrl+Shift+J");
  EXPECT_EQ(run(), "");
  // The order in the log shows that capture is registered before switch.
  EXPECT_EQ(shortcuts_.calls(), (Calls{"register Ctrl+Shift+Space", "register Ctrl+Shift+J"}));
  EXPECT_FALSE(state_.shortcut_errors.has("capture"));
  EXPECT_FALSE(state_.shortcut_errors.has("switch"));
}

// An empty text means that no shortcut is wanted, so it leaves no call, no output and no stored
// failure.
TEST_F(StartupShortcuts, AnEmptySwitchShortcutIsNeitherRegisteredNorReported) {
  stored("Ctrl+Shift+Space", "");
  EXPECT_EQ(run(), "");
  EXPECT_EQ(shortcuts_.calls(), Calls{"register Ctrl+Shift+Space"});
  EXPECT_FALSE(state_.shortcut_errors.has("switch"));
}

// Fails the two shortcuts in different ways: capture does not parse, switch parses but is held
// elsewhere. The second message can only appear if the loop went on after the first.
TEST_F(StartupShortcuts, FailuresArePrintedAndKeptAndTheStartGoesOn) {
  stored("Ctrl+Nope", "Ctrl+Shift+J");
  shortcuts_.hold_elsewhere("Ctrl+Shift+J");
  const std::string capture_error = "'Ctrl+Nope' is not a valid shortcut (unknown key \"Nope\")";
  const std::string switch_error =
      "Could not register Ctrl+Shift+J: the key is taken. Another application may be using it.";
  EXPECT_EQ(run(), "[moraine] " + capture_error + "\n[moraine] " + switch_error + "\n");
  // The stored texts lack the "[moraine] " prefix and the line break, which belong to the printed
  // form alone.
  EXPECT_EQ(state_.shortcut_errors.get("capture"), capture_error);
  EXPECT_EQ(state_.shortcut_errors.get("switch"), switch_error);
  EXPECT_TRUE(shortcuts_.registered().empty());
}

}  // namespace
}  // namespace mor::app
