/*
 * Checks shortcut parsing in three tables: texts that survive a round trip, different spellings of
 * one shortcut, and texts refused with an exact reason. The accepted texts are also turned into
 * accelerator names, which covers the key tables along with the parser.
 */
#include "app/platform/shortcut.h"

#include <gtest/gtest.h>

#include "app/platform/shortcut_keys.h"

namespace mor::app {
namespace {

TEST(ShortcutParse, TheDialogsTextsParseAndWriteBackTheSame) {
  struct Case {
    const char* text;
    uint8_t modifiers;
    const char* key;
    const char* accelerator;
  };
  // The texts must already use the fixed modifier order and the keys' own names, because
  // shortcut_text is compared with the input itself. "Shift+Ctrl+J" would parse but come back as
  // "Ctrl+Shift+J".
  const Case cases[] = {
      {"Ctrl+Shift+Space", kModCtrl | kModShift, "Space", "<Control><Shift>space"},
      {"Ctrl+Shift+J", kModCtrl | kModShift, "J", "<Control><Shift>j"},
      {"Ctrl+Alt+Shift+Super+F12", kModCtrl | kModAlt | kModShift | kModSuper, "F12", "<Control><Alt><Shift><Super>F12"},
      {"Alt+7", kModAlt, "7", "<Alt>7"},
      {"Super+F1", kModSuper, "F1", "<Super>F1"},
      {"Ctrl+Enter", kModCtrl, "Enter", "<Control>Return"},
      {"Ctrl+Tab", kModCtrl, "Tab", "<Control>Tab"},
      {"Ctrl+Backquote", kModCtrl, "Backquote", "<Control>grave"},
      {"Ctrl+Minus", kModCtrl, "Minus", "<Control>minus"},
      {"Ctrl+Equal", kModCtrl, "Equal", "<Control>equal"},
      {"Ctrl+Comma", kModCtrl, "Comma", "<Control>comma"},
      {"Ctrl+Period", kModCtrl, "Period", "<Control>period"},
      {"Ctrl+Slash", kModCtrl, "Slash", "<Control>slash"},
      {"F24", 0, "F24", "F24"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_shortcut(c.text);
    // Has to be an ASSERT: the checks below dereference the result, which holds no shortcut on
    // failure.
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error();
    EXPECT_EQ(parsed->modifiers, c.modifiers) << c.text;
    EXPECT_EQ(parsed->key, c.key) << c.text;
    EXPECT_EQ(shortcut_text(*parsed), c.text);
    EXPECT_EQ(accelerator_name(*parsed), c.accelerator) << c.text;
  }
}

TEST(ShortcutParse, OtherSpellingsMeanTheSameShortcut) {
  const auto expected = parse_shortcut("Ctrl+Shift+J");
  ASSERT_TRUE(expected);
  // Case, spaces, order and synonyms must all vanish in parsing. "Ctrl+Ctrl+Shift+J" passes
  // because setting the same bit twice changes nothing.
  for (const char* text : {"ctrl+shift+j", "  Ctrl + Shift + J ", "Shift+Ctrl+J", "Control+Shift+J", "CmdOrCtrl+Shift+J",
                           "Ctrl+Ctrl+Shift+J", "CTRL+SHIFT+J"}) {
    auto parsed = parse_shortcut(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(*parsed, *expected) << text;
  }
  EXPECT_EQ(*parse_shortcut("Ctrl+Return"), *parse_shortcut("Ctrl+Enter"));
  EXPECT_EQ(*parse_shortcut("Ctrl+`"), *parse_shortcut("Ctrl+Backquote"));
  EXPECT_EQ(*parse_shortcut("Option+Esc"), *parse_shortcut("Alt+Escape"));
  // One pair differs only in modifiers and the other only in the key, so equality has to look at
  // both.
  EXPECT_NE(*parse_shortcut("Ctrl+Shift+J"), *parse_shortcut("Ctrl+J"));
  EXPECT_NE(*parse_shortcut("Ctrl+Shift+J"), *parse_shortcut("Ctrl+Shift+K"));
}

TEST(ShortcutParse, TextsThatAreNoShortcutSayWhy) {
  struct Case {
    const char* text;
    const char* reason;
  };
  // The reasons depend on which check comes first. "+J" fails inside the loop over modifiers and
  // "Ctrl+" at the last part, with the same words. "Ctrl+Shift" gets its own reason since its last
  // part is a known modifier. The last row holds a key of two bytes outside ASCII, which must
  // appear unchanged in the message.
  const Case cases[] = {
      {"", "no key given"},
      {"   ", "no key given"},
      {"Ctrl+", "an empty name between \"+\" signs"},
      {"+J", "an empty name between \"+\" signs"},
      {"Ctrl++J", "an empty name between \"+\" signs"},
      {"Ctrl+Shift", "no key after the modifiers"},
      {"Ctrl+Foo", "unknown key \"Foo\""},
      {"Hyper+J", "unknown modifier \"Hyper\""},
      {"J+Ctrl", "only one key is allowed, and it comes last"},
      {"Ctrl+J+K", "only one key is allowed, and it comes last"},
      {"Ctrl+F0", "unknown key \"F0\""},
      {"Ctrl+F25", "unknown key \"F25\""},
      {"Ctrl+F01", "unknown key \"F01\""},
      {"Ctrl+\xC3\x84", "unknown key \"\xC3\x84\""},
  };
  for (const auto& c : cases) {
    auto parsed = parse_shortcut(c.text);
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.error(), c.reason) << c.text;
  }
}

}  // namespace
}  // namespace mor::app
