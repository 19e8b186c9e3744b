/*
 * Pins down the behaviour of the base helpers: errors, actors, text previews, the clock, ids,
 * hashes, JSON reading and writing, and the checks on outside text. The tests share no state and
 * can run in any order. Many compare exact strings, so a change in the wording of an error or in
 * the escaping of JSON shows up here first.
 */
#include <gtest/gtest.h>

#include <regex>

#include "core/base/actor.h"
#include "core/base/clock.h"
#include "core/base/error.h"
#include "core/base/hash.h"
#include "core/base/ids.h"
#include "core/base/json.h"
#include "core/base/json_text_array.h"
#include "core/base/outside_text.h"
#include "core/base/text.h"

namespace mor {
namespace {

// Db and Json take a plain description, while Io gets its text from the error code's own message,
// here "Permission denied".
TEST(CoreError, DisplayAndCodeFollowTheVariantTable) {
  struct Case {
    CoreError error;
    std::string display;
    std::string code;
  };
  const Case cases[] = {
      {CoreError::not_found("entry 1"), "not found: entry 1", "not_found"},
      {CoreError::invalid("this context is in the Archive. Restore it first"),
       "invalid input: this context is in the Archive. Restore it first", "invalid"},
      {CoreError::conflict("x"), "conflict: x", "conflict"},
      {CoreError::ai_unavailable("x"), "AI is not available: x", "ai_unavailable"},
      {CoreError::ai_not_allowed("x"), "not allowed: x", "ai_destination_not_allowed"},
      {CoreError::corrupt("x"), "damaged: x", "corrupt"},
      {CoreError::db(1, "no such table: t"), "database error: no such table: t", "database"},
      {CoreError::io(std::make_error_code(std::errc::permission_denied)), "io error: Permission denied", "io"},
      {CoreError::json("bad"), "serialization error: bad", "serialization"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.display(), c.display);
    EXPECT_EQ(c.error.code(), c.code);
  }
}

// This variant has no prefix and no payload text: its sentence is put together from the two
// numbers, found first and supported second.
TEST(CoreError, VaultTooNewNamesBothVersions) {
  auto e = CoreError::vault_too_new(28, 27);
  EXPECT_EQ(e.code(), "vault_too_new");
  EXPECT_EQ(e.display(),
            "this vault was created by a newer version of Moraine (it uses database version 28; this app understands "
            "up to version 27). Update the app to open it. Your data has not been changed.");
  EXPECT_FALSE(e.has_cause());
  EXPECT_TRUE(CoreError::db(1, "x").has_cause());
}

TEST(MakeActor, TrimsAndChecksTheIdentity) {
  // Blanks and the line break around the name go before the one-line check, so they don't count as
  // control characters.
  auto a = make_actor(ActorKind::Assistant, "  Quillmate \n");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->identity, "Quillmate");
  EXPECT_EQ(a->kind, ActorKind::Assistant);

  auto blank = make_actor(ActorKind::Assistant, " \t ");
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error().display(), "invalid input: an assistant must say who it is");

  std::string wide;
  for (int i = 0; i < 200; ++i) wide += "é";  // 200 characters, 400 bytes
  EXPECT_TRUE(make_actor(ActorKind::Integration, wide));
  auto too_long = make_actor(ActorKind::Integration, wide + "x");
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().text(), "an actor identity is at most 200 characters, on one line");
  // The literals are split before "b" because a hex escape takes in every hex digit that follows,
  // and b is one. The last case is C2 85, a single control character in two bytes.
  for (std::string inner : {"a\tb", "a\nb", "a\x7f" "b", "a\xc2\x85" "b"}) {
    auto bad = make_actor(ActorKind::Integration, inner);
    ASSERT_FALSE(bad) << inner;
    EXPECT_EQ(bad.error().text(), "an actor identity is at most 200 characters, on one line");
  }
}

TEST(ActorKindWords, UnknownWordsAreNeverTheUser) {
  EXPECT_EQ(actor_kind_from_word("user"), ActorKind::User);
  EXPECT_EQ(actor_kind_from_word("import"), ActorKind::Import);
  // Words are matched with their case, so "User" is as unknown as "robot" and gets no user rights.
  EXPECT_EQ(actor_kind_from_word("User"), ActorKind::Integration);
  EXPECT_EQ(actor_kind_from_word("robot"), ActorKind::Integration);
  EXPECT_EQ(require_user(user_actor(), "register a client").has_value(), true);
  auto refused = require_user(Actor{"x", ActorKind::Assistant}, "register a client");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "only you can register a client");
}

TEST(PreviewLine, TakesTheFirstNonEmptyLine) {
  const std::string text = "\n   \n  abcdefghijk  \nnext";
  // The ellipsis comes on top of the limit: five characters are kept and the mark is a sixth. At a
  // limit of 11 the whole trimmed line fits and no mark is added.
  EXPECT_EQ(preview_line(text, 5), "abcde\u2026");
  EXPECT_EQ(preview_line(text, 11), "abcdefghijk");
  // A no-break space counts as white space too, so this text has no line to show.
  EXPECT_EQ(preview_line(" \t\n \u00a0 ", 10), "");
  EXPECT_EQ(preview_line("日本語", 2), "日本\u2026");
  // With CRLF endings the carriage return must not end up in the preview, nor make the empty first
  // line look filled.
  EXPECT_EQ(preview_line("\r\nfirst line\r\nsecond", 20), "first line");
  EXPECT_EQ(preview_line("ends in cr\r", 20), "ends in cr");
}

TEST(Clock, BeforeNineteenSeventyIsZero) {
  using namespace std::chrono;
  // A time before the epoch is clamped to 0 rather than returned as a negative number.
  EXPECT_EQ(unix_ms_from(system_clock::time_point(milliseconds(-5000))), 0);
  EXPECT_EQ(unix_ms_from(system_clock::time_point(milliseconds(1741082400123))), 1741082400123);
  EXPECT_GT(now_ms(), 1700000000000);
}

TEST(Clock, FormatStamp) {
  EXPECT_EQ(format_stamp(0), "19700101-000000");
  // One second before the epoch has to borrow from the previous day, which plain division towards
  // zero would get wrong.
  EXPECT_EQ(format_stamp(-1000), "19691231-235959");
  EXPECT_EQ(format_stamp(1741082400000), "20250304-100000");
  // Milliseconds are cut off, not rounded: 999 of them leave the second unchanged.
  EXPECT_EQ(format_stamp(1741082400999), "20250304-100000");
  EXPECT_EQ(format_stamp(951782400000), "20000229-000000");  // a leap day
}

TEST(Ids, UuidV7IsTimeOrderedLowerHex) {
  // The third group must start with the version digit 7, and the fourth with 8, 9, a or b, which
  // are the values left once the top two bits are fixed to 10.
  std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  std::string a = uuid_v7_at(1741082400000), b = uuid_v7_at(1741082400001);
  EXPECT_TRUE(std::regex_match(a, form)) << a;
  // The two times differ by one millisecond, so the order is decided by the leading time digits
  // and not by the random part.
  EXPECT_LT(a, b);
  // The first 12 hex digits are the time itself: 1741082400000 is 019560991500 in hexadecimal,
  // with a hyphen after the eighth digit.
  EXPECT_EQ(a.substr(0, 13), "01956099-1500");
  EXPECT_NE(new_uuid_v7(), new_uuid_v7());
}

TEST(Hash, Sha256Hex) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Json, StrictReaderRefusesDuplicateKeys) {
  // The key "a" appears twice here, but in different objects, which is allowed.
  EXPECT_TRUE(parse_json_strict(R"({"a":1,"b":{"a":2}})"));
  auto dup = parse_json_strict(R"({"a":1,"b":2,"a":3})");
  ASSERT_FALSE(dup);
  EXPECT_EQ(dup.error().kind(), ErrorKind::Json);
  EXPECT_NE(dup.error().text().find("\"a\""), std::string::npos);
  // The check also reaches objects inside arrays, not just the outermost one.
  EXPECT_FALSE(parse_json_strict(R"({"x":[{"k":1,"k":2}]})"));
  EXPECT_FALSE(parse_json_strict("{"));
  // The plain reader accepts the repeated key that the strict one refuses.
  EXPECT_TRUE(parse_json(R"({"a":1,"a":3})"));
}

TEST(Json, NestingDeeperThanTheLimitIsRefusedBeforeItIsBuilt) {
  auto nested = [](int levels, std::string_view open, std::string_view close) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += open;
    for (int i = 0; i < levels; ++i) text += close;
    return text;
  };
  EXPECT_TRUE(parse_json(nested(kMaxJsonNesting, "[", "]")));
  // Each repeat opens an object and an array, two levels, so half the count lands exactly on the
  // limit.
  EXPECT_TRUE(parse_json_strict(nested(kMaxJsonNesting / 2, "{\"a\":[", "]}")));
  const std::string deep = nested(100000, "[", "]");
  for (const auto& got : {parse_json(deep), parse_json_strict(deep), parse_json(nested(kMaxJsonNesting + 1, "[", "]"))}) {
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().kind(), ErrorKind::Json);
    EXPECT_EQ(got.error().text(), "the JSON nests deeper than 512 levels");
  }
  // Brackets inside texts, escaped quotes among them, are not nesting.
  EXPECT_FALSE(json_nests_deeper_than("[\"" + std::string(1000, '[') + "\\\"\"]"));
  // The escaped quote doesn't end the string, but the next one does. The 600 brackets after it are
  // therefore counted and pass the limit of 512.
  EXPECT_TRUE(json_nests_deeper_than("[\"\\\"\"" + std::string(600, '[')));
}

TEST(Json, TextMapsAreCompactAndSortedByBytes) {
  // In byte order "B" (42) comes before "a" (61), so upper case sorts ahead of lower case whatever
  // order the map was filled in.
  TextMap m{{"title", "Ü \"q\""}, {"B", "x"}, {"a", ""}};
  EXPECT_EQ(dump_text_map(m), R"({"B":"x","a":"","title":"Ü \"q\""})");
  auto back = parse_text_map(dump_text_map(m));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, m);
  // Every member has to be a text: a number is refused, not converted.
  EXPECT_FALSE(parse_text_map(R"({"a":1})"));
  EXPECT_FALSE(parse_text_map(R"(["a"])"));
  EXPECT_FALSE(parse_text_map("not json"));
}

TEST(Json, TextArraysAreWrittenAsTheSerializerWritesThem) {
  std::string every_control;
  // Starts at 1 because NUL has its own case below, where the length is given explicitly so that
  // the string doesn't end at the zero byte.
  for (char c = 1; c < 0x20; ++c) every_control += c;
  const std::vector<std::vector<std::string>> cases = {
      {},
      {""},
      {"ctx-1-r0", "", "a,b"},
      {"quote \" and \\ back", "tab\there", every_control, std::string("nul\0in", 6), "\x7f"},
      {"plain", "Ünïcode ✓"},
      {"plain", "bad \xff\xfe utf-8"},
  };
  for (const auto& texts : cases) {
    const std::string written = json_text_array(texts);
    // The hand-written form must equal the library's byte for byte, including the replacement of
    // bytes that are not UTF-8.
    EXPECT_EQ(written, dump_compact(Json(texts)));
    auto back = parse_json(written);
    ASSERT_TRUE(back) << written;
    // Just the count is compared, since the text with bad bytes comes back with replacement
    // characters and no longer equals its source.
    EXPECT_EQ(back->size(), texts.size());
  }
}

TEST(OutsideText, StoredTextsRefuseEveryControlCharacterButLineBreaksAndTabs) {
  struct Case {
    std::string text;
    bool stored;
  };
  const Case cases[] = {
      {"", true},
      {"one\ttwo\nthree\r\n", true},
      {std::string("\0", 1), false},
      {std::string("a\0b", 3), false},
      {"\x01", false},
      {"esc \x1b[31m", false},
      {"\x1f", false},
      {" \x7f", false},
      {"\u0080", false},          // C2 80, the first C1 control
      {"next line \u0085", false},  // C2 85
      {"\u009f", false},          // C2 9F, the last
      {"\u00a0 \u00e9 \u0100", true},  // C2 A0, C3 A9, C4 80: no controls
      {"\x85 \x9f", true},        // stray bytes are not characters, let alone controls
      {"\xc2", true},              // a lead byte at the end
      {"\u2028 \u3000", true},    // line and ideographic space are not controls
  };
  for (const auto& c : cases) {
    auto checked = check_stored_text(c.text, "a title");
    // The text is printed in escaped form, so that a failing case with control characters can
    // still be read in the log.
    EXPECT_EQ(checked.has_value(), c.stored) << testing::PrintToString(c.text);
    if (!checked)
      EXPECT_EQ(checked.error().display(),
                "invalid input: a title cannot contain control characters other than line breaks and tabs");
  }
  // An absent text passes, while a present one goes through the control character check.
  EXPECT_TRUE(check_given_text(std::nullopt, "a note"));
  EXPECT_FALSE(check_given_text(std::string("\0", 1), "a note"));
}

TEST(OutsideText, ANamedValueIsCutAfterAHundredCharacters) {
  const std::string hundred(100, 'x');
  EXPECT_EQ(named_value(""), "");
  EXPECT_EQ(named_value(hundred), hundred);
  EXPECT_EQ(named_value(hundred + "y"), hundred + "\u2026");
  std::string wide;
  for (int i = 0; i < 101; ++i) wide += "\u00e9";  // two bytes each: characters count, not bytes
  // 101 characters are cut to 100, which is 200 bytes here. A cut at 100 bytes would keep only 50
  // of them.
  EXPECT_EQ(named_value(wide), wide.substr(0, 200) + "\u2026");
  EXPECT_EQ(not_found_named("context", hundred + "zz").display(), "not found: context " + hundred + "\u2026");
}

TEST(Text, UnicodeLowerIsFull) {
  // Lowering reaches beyond ASCII: the umlaut changes as well.
  EXPECT_EQ(unicode_lower("ÄRGER Work"), "ärger work");
  // Trimming takes off the wide Unicode spaces U+3000 and U+2003, not just ASCII blanks.
  EXPECT_EQ(trim_white_space("\u3000 x \u2003"), "x");
}

}  // namespace
}  // namespace mor
