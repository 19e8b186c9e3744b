/*
 * Tests adding, removing and reading highlights on a database filled by plain SQL. The rows set up
 * beforehand carry small times such as 5 and 7, while the operations under test write at 50000, so
 * a time in a row tells which of the two wrote it. Lists of highlights are compared as one line of
 * text, and the change log and the announced batches show what the rest of the program is told.
 * The removing and reading tests run on the same fixture under other names.
 */
#include <gtest/gtest.h>

#include <map>

#include "core/services/thoughts/highlight.h"
#include "core/services/thoughts/thought_fixture.h"
#include "core/services/thoughts/thought_operations.h"

namespace mor {
namespace {

using testing::must_exec;

// Sixteen letters of one UTF-16 unit each, so an offset is also an index: [3, 6) is def. The
// thought 'abc' has this same text.
constexpr std::string_view kAlphabet = "abcdefghijklmnop";

// Half open, [start, end). `resolved` matters only to place(); add() does not pass it on.
struct Span {
  std::string color;
  int64_t start;
  int64_t end;
  bool resolved = true;
};

// Keeps the order of the list, so a comparison tests the order too. Only unresolved highlights are
// marked, which means that a text without the mark also claims they are resolved.
std::string shown(const std::vector<Highlight>& list) {
  std::string out;
  for (const Highlight& h : list) {
    if (!out.empty()) out += "; ";
    out += h.color + " " + std::to_string(h.start) + "-" + std::to_string(h.end) + " " + h.quoted_text;
    if (!h.resolved) out += " (unresolved)";
  }
  return out;
}

// The thoughts differ in what a highlight may trip over: characters whose bytes and units differ,
// runs of white space, and thoughts that are moved, deleted or in another context. 'abc' starts at
// rev 4, so that a record of its current rev cannot be mistaken for that of a new row.
class AddingHighlights : public testing::ThoughtTest {
 protected:
  void SetUp() override {
    ThoughtTest::SetUp();
    must_exec(db(), R"(
      INSERT INTO entries(id, context_id, kind, body, created_at, updated_at, rev) VALUES
        ('abc', 'c1', 'insight', 'abcdefghijklmnop', 5, 5, 4),
        ('emoji', 'c1', 'thought', 'a😀b', 5, 5, 1),
        ('accent', 'c1', 'thought', 'é search matters', 5, 5, 1),
        ('spaced', 'c1', 'thought', 'one  two' || char(10) || char(10) || 'three', 5, 5, 1),
        ('shelved', 'c-old', 'thought', 'in the archive', 5, 5, 1);
      INSERT INTO entries(id, context_id, kind, body, created_at, updated_at, moved_to, moved_at)
        VALUES ('away', 'c1', 'thought', 'moved on', 5, 5, 'c2', 6);
      INSERT INTO entries(id, context_id, kind, body, created_at, updated_at, deleted_at)
        VALUES ('binned', 'c1', 'thought', 'deleted', 5, 5, 6);
    )");
  }
  // A highlight already on a thought of the alphabet, made by an agent at time 7.
  void place(const std::string& entry, const Span& s, const std::string& id) {
    // Writes the row directly, which allows states the tests need as a starting point, such as
    // unresolved highlights. The quoted text is cut from the alphabet whatever the thought says,
    // so a highlight placed at 0-3 on 'spaced' reads abc.
    must_exec(db(), "INSERT INTO highlights(id, entry_id, start_offset, end_offset, quoted_text, color, resolved, "
                    "created_at, updated_at, origin_kind, origin_identity) VALUES ('" +
                        id + "', '" + entry + "', " + std::to_string(s.start) + ", " + std::to_string(s.end) + ", '" +
                        std::string(kAlphabet.substr(s.start, s.end - s.start)) + "', '" + s.color + "', " +
                        (s.resolved ? "1" : "0") + ", 7, 7, 'agent', 'sorter')");
  }
  // `as` is another handle on the vault, whose actor is then credited with the highlight; without
  // it the fixture's own is used.
  Result<std::vector<Highlight>> add(std::string_view entry, const Span& s, const Vault* as = nullptr) {
    return add_highlight(as ? *as : vault_, entry, s.start, s.end, s.color);
  }
  int64_t tombstones(std::string_view entry) {
    return count("SELECT count(*) FROM highlights WHERE deleted_at IS NOT NULL AND entry_id = '" +
                 std::string(entry) + "'");
  }
};

// The number of tombstones tells joining from cutting: a highlight that is joined or wholly
// covered loses its row, while one that is cut keeps it with a new span.
TEST_F(AddingHighlights, SpansMeetTheHighlightsAlreadyThere) {
  struct Case {
    std::string name;
    std::vector<Span> before;
    Span added;
    std::string after;
    int64_t tombstoned;
  };
  // In "merge then cut", violet [3, 8) joins violet [0, 4) into [0, 8), and the joined span then
  // cuts green [5, 12) down to [8, 12). Only the old violet row is tombstoned, hence 1. In
  // "unresolved stay put", the yellow [0, 6) overlaps the new yellow span but is neither joined
  // nor cut.
  const Case cases[] = {
      {"adjacent same colour joins", {{"yellow", 0, 5}}, {"yellow", 5, 10}, "yellow 0-10 abcdefghij", 1},
      {"bridging two", {{"yellow", 0, 5}, {"yellow", 8, 12}}, {"yellow", 4, 9}, "yellow 0-12 abcdefghijkl", 2},
      {"second pass", {{"yellow", 0, 3}, {"yellow", 3, 5}}, {"yellow", 5, 6}, "yellow 0-6 abcdef", 2},
      {"same span again", {{"yellow", 0, 5}}, {"yellow", 0, 5}, "yellow 0-5 abcde", 1},
      {"split", {{"yellow", 0, 10}}, {"green", 3, 6}, "yellow 0-3 abc; green 3-6 def; yellow 6-10 ghij", 0},
      {"swallowed", {{"yellow", 2, 8}}, {"green", 0, 10}, "green 0-10 abcdefghij", 1},
      {"recoloured", {{"yellow", 2, 8}}, {"pink", 2, 8}, "pink 2-8 cdefgh", 1},
      {"touching other colour", {{"yellow", 0, 5}}, {"green", 5, 9}, "yellow 0-5 abcde; green 5-9 fghi", 0},
      {"cut on the left", {{"yellow", 3, 10}}, {"green", 0, 5}, "green 0-5 abcde; yellow 5-10 fghij", 0},
      {"cut on the right", {{"yellow", 0, 6}}, {"blue", 4, 9}, "yellow 0-4 abcd; blue 4-9 efghi", 0},
      {"merge then cut", {{"violet", 0, 4}, {"green", 5, 12}}, {"violet", 3, 8},
       "violet 0-8 abcdefgh; green 8-12 ijkl", 1},
      {"unresolved stay put",
       {{"yellow", 0, 6, false}, {"green", 2, 4, false}},
       {"yellow", 2, 9},
       "yellow 2-9 cdefghi; yellow 0-6 abcdef (unresolved); green 2-4 cd (unresolved)",
       0},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A thought for each case, so that the highlights of one case cannot meet those of another.
    const std::string entry = "t" + std::to_string(n++);
    must_exec(db(), "INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) VALUES ('" + entry +
                        "', 'c1', 'thought', '" + std::string(kAlphabet) + "', 5, 5)");
    for (size_t i = 0; i < c.before.size(); ++i) place(entry, c.before[i], entry + "-h" + std::to_string(i));
    auto after = add(entry, c.added);
    ASSERT_TRUE(after) << c.name << ": " << after.error().display();
    EXPECT_EQ(shown(*after), c.after) << c.name;
    EXPECT_EQ(tombstones(entry), c.tombstoned) << c.name;
  }
}

// The left part stays in the row 'first', now at rev 2. The right part, found by its start at 6,
// is a new row at rev 1 that takes over the creation time 7, the agent's origin and the resolved
// state, and only its update time is new.
TEST_F(AddingHighlights, ASplitKeepsTheCutHighlightsRowAndCopiesItsOrigin) {
  place("abc", {"yellow", 0, 10}, "first");
  auto after = add("abc", {"green", 3, 6}, nullptr);
  ASSERT_TRUE(after) << after.error().display();
  EXPECT_EQ(text("SELECT start_offset || '-' || end_offset || ' ' || quoted_text || ' rev ' || rev FROM highlights "
                 "WHERE id = 'first'"),
            "0-3 abc rev 2");
  EXPECT_EQ(text("SELECT quoted_text || ' ' || created_at || ' ' || updated_at || ' ' || origin_kind || ':' || "
                 "origin_identity || ' rev ' || rev || ' ' || resolved FROM highlights WHERE start_offset = 6"),
            "ghij 7 50000 agent:sorter rev 1 1");
  EXPECT_EQ(text("SELECT created_at || ' ' || origin_kind FROM highlights WHERE color = 'green'"), "50000 user");
}

TEST_F(AddingHighlights, OffsetsCountUtf16CodeUnits) {
  // a, U+1F600 (two units), b: four units in all.
  auto emoji = add("emoji", {"yellow", 1, 3});
  ASSERT_TRUE(emoji) << emoji.error().display();
  EXPECT_EQ(shown(*emoji), "yellow 1-3 😀");
  // Covers the yellow highlight entirely, so green is all that remains.
  EXPECT_EQ(shown(*add("emoji", {"green", 0, 4})), "green 0-4 a😀b");
  // The emoji takes units 1 and 2, so offset 2 falls between its halves: the first span would
  // start there and the second would end there.
  for (const Span& inside : {Span{"pink", 2, 4}, Span{"pink", 0, 2}}) {
    auto refused = add("emoji", inside);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "a highlight cannot start or end inside a character");
  }
  // é is one unit, though two bytes.
  EXPECT_EQ(shown(*add("accent", {"blue", 2, 8})), "blue 2-8 search");
  // Spaces around a word stay in the quoted text.
  EXPECT_EQ(shown(*add("spaced", {"blue", 3, 9})), "blue 3-9   two\n");
}

TEST_F(AddingHighlights, RefusalsWriteNothing) {
  struct Case {
    std::string entry;
    Span span;
    ErrorKind kind;
    std::string text;
  };
  const std::string gone = "that part of the thought does not exist (it may have just been edited)";
  const std::string colours = "a highlight is one of yellow, green, blue, pink, violet";
  // "Yellow" shows that case matters in a colour. The span 10-17 ends one past the sixteen units,
  // and the length of the INT64_MIN to INT64_MAX span does not fit in an int64_t. In 'spaced', 3-5
  // is the two spaces and 8-10 the two line breaks, so those spans exist but hold only white
  // space.
  const Case cases[] = {
      {"abc", {"Yellow", 0, 3}, ErrorKind::Invalid, colours},
      {"abc", {"red", 0, 3}, ErrorKind::Invalid, colours},
      {"abc", {"", 0, 3}, ErrorKind::Invalid, colours},
      {"nobody", {"yellow", 0, 3}, ErrorKind::NotFound, "entry nobody"},
      {"binned", {"yellow", 0, 3}, ErrorKind::NotFound, "entry binned"},
      {"abc", {"yellow", -1, 3}, ErrorKind::Invalid, gone},
      {"abc", {"yellow", 3, 3}, ErrorKind::Invalid, gone},
      {"abc", {"yellow", 5, 3}, ErrorKind::Invalid, gone},
      {"abc", {"yellow", 10, 17}, ErrorKind::Invalid, gone},
      {"abc", {"yellow", INT64_MIN, INT64_MAX}, ErrorKind::Invalid, gone},
      {"spaced", {"yellow", 3, 5}, ErrorKind::Invalid, "there is nothing to highlight there"},
      {"spaced", {"yellow", 8, 10}, ErrorKind::Invalid, "there is nothing to highlight there"},
  };
  for (const auto& c : cases) {
    auto refused = add(c.entry, c.span);
    ASSERT_FALSE(refused) << c.text;
    EXPECT_EQ(refused.error().kind(), c.kind) << c.text;
    EXPECT_EQ(refused.error().text(), c.text);
  }
  // Counted after all the cases, so a row or a log entry left by any one of them would show here.
  EXPECT_EQ(count("SELECT count(*) FROM highlights"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM change_log"), 0);
  EXPECT_TRUE(batches_.empty());

  // The colour is judged before the vault is asked, even while it closes.
  close_vault(*vault_.shared);
  EXPECT_EQ(add("abc", {"red", 0, 3}).error().text(), colours);
  // With a known colour the same call gets as far as the vault and meets the closing error.
  EXPECT_EQ(add("abc", {"yellow", 0, 3}).error().text(), kClosingText);
}

// A highlight leaves the thought's own row alone, with rev 4 and time 5 as before, and adds no
// revision. The log still gets a "put" at that rev, the context keeps its times, and the highlight
// is credited to the assistant's handle.
TEST_F(AddingHighlights, TheThoughtIsRecordedAtItsUnchangedRev) {
  Vault helper = assistant();
  auto after = add("abc", {"yellow", 0, 3}, &helper);
  ASSERT_TRUE(after) << after.error().display();
  EXPECT_EQ(trail(), "entry put 4");
  EXPECT_EQ(announced(), "entry updated");
  EXPECT_EQ(entry_row("abc", "rev || ' ' || updated_at"), "4 5");
  EXPECT_EQ(text("SELECT last_active_at || ' ' || updated_at FROM contexts WHERE id = 'c1'"), "10 10");
  EXPECT_EQ(text("SELECT origin_kind || ':' || origin_identity || ' ' || created_at FROM highlights"),
            "assistant:Quillmate 50000");
  EXPECT_EQ(count("SELECT count(*) FROM revisions"), 0);

  // A thought just added is announced as updated, not created, when highlighted.
  batches_.clear();
  auto fresh = add_entry(vault_, NewEntry{"c1", std::nullopt, EntryKind::Thought, "fresh words"});
  ASSERT_TRUE(fresh) << fresh.error().display();
  ASSERT_TRUE(add(fresh->id, {"green", 0, 5}));
  // The semicolon parts the batches: adding the thought announces it with its context,
  // highlighting it announces the thought alone.
  EXPECT_EQ(announced(), "entry created, context updated; entry updated");
}

// insert_entry refuses an archived context and a moved parent; highlighting is held to neither
// rule.
TEST_F(AddingHighlights, ArchivedAndMovedThoughtsCanBeHighlighted) {
  EXPECT_EQ(shown(*add("shelved", {"yellow", 7, 14})), "yellow 7-14 archive");
  EXPECT_EQ(shown(*add("away", {"violet", 0, 5})), "violet 0-5 moved");
}

using RemovingHighlights = AddingHighlights;

TEST_F(RemovingHighlights, UnknownRemovedAndRepeatedIdsArePassedOverAndEachThoughtIsRecordedOnce) {
  place("abc", {"yellow", 0, 3}, "h1");
  place("abc", {"green", 4, 6}, "h2");
  place("spaced", {"pink", 0, 3}, "h3");
  place("abc", {"blue", 8, 9}, "h-kept");
  // With 'spaced' at rev 2 and 'abc' at 4, the trail tells their records apart. Since h2 was
  // removed at time 3, a second removal would show as 50000 in its row.
  must_exec(db(), "UPDATE highlights SET deleted_at = 3 WHERE id = 'h2'; UPDATE entries SET rev = 2 WHERE id = 'spaced'");

  // h1 and h3 are live and listed twice, h2 is already removed and "nothing" has no row. The
  // repeats must not raise a rev again, so h1 and h3 end at 2 and not 3.
  const std::vector<std::string> ids = {"h3", "nothing", "h1", "h2", "h1", "h3"};
  ASSERT_TRUE(remove_highlights(vault_, ids));
  EXPECT_EQ(text("SELECT group_concat(id || ' ' || coalesce(deleted_at, '-') || ' ' || rev, ', ') FROM "
                 "(SELECT * FROM highlights ORDER BY id)"),
            "h-kept - 1, h1 50000 2, h2 3 1, h3 50000 2");
  EXPECT_EQ(trail(), "entry put 2, entry put 4");
  EXPECT_EQ(announced(), "entry updated, entry updated");

  batches_.clear();
  // h1 was removed just above, so neither this list nor the empty one finds anything to do: the
  // log stays at two rows and no batch goes out.
  const std::vector<std::string> stale = {"h1", "nothing"};
  ASSERT_TRUE(remove_highlights(vault_, stale));
  ASSERT_TRUE(remove_highlights(vault_, {}));
  EXPECT_EQ(count("SELECT count(*) FROM change_log"), 2);
  EXPECT_TRUE(batches_.empty());
}

using ReadingHighlights = AddingHighlights;

TEST_F(ReadingHighlights, EachThoughtsLiveHighlightsOnceInTheirOrderHoweverItIsAskedFor) {
  // Resolved ones first, then by start, creation and id.
  place("abc", {"yellow", 4, 6, false}, "h-late-start");
  place("abc", {"green", 0, 2, false}, "h-early-start");
  place("abc", {"pink", 8, 9}, "h-resolved");
  place("abc", {"blue", 0, 2, false}, "h-same-start");
  place("abc", {"violet", 1, 3}, "h-gone");
  place("spaced", {"yellow", 0, 3}, "h-spaced");
  place("binned", {"green", 0, 2}, "h-binned");
  // Blue and green both start at 0. Created at 6 rather than 7, blue comes first although its id
  // sorts after green's, which shows that creation counts before id. Were the removed violet one
  // still read, it would lead the list, being resolved and starting at 1.
  must_exec(db(), "UPDATE highlights SET deleted_at = 3 WHERE id = 'h-gone'; "
                  "UPDATE highlights SET created_at = 6 WHERE id = 'h-same-start'");
  const std::string abc = "pink 8-9 i; blue 0-2 ab (unresolved); green 0-2 ab (unresolved); "
                          "yellow 4-6 ef (unresolved)";
  struct Case {
    std::string name;
    std::vector<std::string> ids;
    std::map<std::string, std::string> shown;
  };
  // The loader asks only whether the highlight is live, not the thought, so the one on the deleted
  // 'binned' is found.
  const Case cases[] = {
      {"one thought", {"abc"}, {{"abc", abc}}},
      {"two, and one with none", {"spaced", "emoji", "abc"}, {{"abc", abc}, {"spaced", "yellow 0-3 abc"}}},
      {"one asked for three times", {"abc", "spaced", "abc", "abc"}, {{"abc", abc}, {"spaced", "yellow 0-3 abc"}}},
      {"unknown and deleted thoughts", {"nobody", "binned", ""}, {{"binned", "green 0-2 ab"}}},
      {"none", {}, {}},
  };
  for (const Case& c : cases) {
    auto found = load_highlights(db(), c.ids);
    ASSERT_TRUE(found) << c.name;
    // Comparing whole maps also catches a key for a thought that has no highlights.
    std::map<std::string, std::string> shown_by_entry;
    for (const auto& [entry, list] : *found) shown_by_entry[entry] = shown(list);
    EXPECT_EQ(shown_by_entry, c.shown) << c.name;
  }
}

}  // namespace
}  // namespace mor
