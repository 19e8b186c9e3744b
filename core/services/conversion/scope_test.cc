/*
 * Holds the stored text of a scope to its form, in writing and in reading. One filled record is
 * compared with a fixed text and read back from it. Most other cases take the smallest readable
 * scope, change a part of it with with() and give the result to read_scope: one table lists texts
 * that must be refused, with a piece of the expected message, the other lists looser texts that
 * must be read, with a check on the result. Rows carry a name, printed on failure, because a whole
 * table runs in one loop.
 */
#include "core/services/conversion/scope.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace mor {
namespace {

// Every kind of record and line, texts that need escaping, and numbers at their edges.
Scope full_scope() {
  Scope s;
  s.v = 2;
  s.context_id = "ctx-garden";
  // The largest uint64_t. Passing through a double would change its last digits, so the round trip
  // shows that it stays an integer. The line below does the same for the top of uint32_t.
  s.budget_chars = 18446744073709551615u;
  s.output_tokens = 4294967295u;
  s.item_cap = 6000;
  s.hierarchical = true;
  // The order matters: item lines and maps refer to these by position, so 0 is c1, 1 is t1 and 2
  // is n1. The empty contexts of r1 show that an empty list is still written.
  s.items = {
      {"c1", "context", "ctx-garden", 3, {"ctx-garden"}, "", false, false},
      {"t1", "entry", "e-1", 2, {"ctx-garden"}, "question", true, false},
      {"n1", "exploration_note", "note-1", 1, {"ctx-a", "ctx-b"}, "", false, true},
      {"r1", "ref", "ref-1", 1, {}, "text", false, false},
  };
  s.context_unit = {{ItemLine{0, 0, false, false}}, std::nullopt, false};
  // Between them the units use the three kinds of line, a day and no day, and target both ways.
  // Depth 255 is the highest the field holds, and the last heading mixes characters that need
  // escaping with ones that are written as they are.
  s.units = {
      {{HeadingLine{"2025-03-04"}, ItemLine{1, 255, true, true}}, "2025-03-04", false},
      {{NotebookLine{"nb-1", true, true}, ItemLine{2, 1, false, false}}, std::nullopt, true},
      {{HeadingLine{"Quote \" back\\slash \x01 tab\t line\n “curly” é"}}, std::nullopt, false},
  };
  // The empty map must come out as [] and not be dropped.
  s.maps = {{0, 1}, {2}, {}};
  // One context for each Standing, so that each word is both written and read.
  s.contexts = {{"ctx-garden", Standing::Converted}, {"ctx-a", Standing::Saved},
                {"ctx-b", Standing::NeedsAnswer},    {"ctx-c", Standing::AllowedOnce},
                {"ctx-d", Standing::Declined},       {"ctx-e", Standing::Unavailable}};
  s.excluded_notebooks = {"nb-x"};
  s.notebooks = {{"nb-2", "Shed plans", 4, 2, true, false, {"ctx-a"}}};
  s.left_out = {{"thoughts", "outside the branches you chose", 7}};
  // A negative count is no sensible scope, but it shows that the field is signed in the text;
  // references below holds the other end of the range.
  s.thoughts = -1;
  s.answers = 1;
  s.notes = 1;
  s.references = 9223372036854775807;
  s.target = "nb-1";
  s.sources = {"ctx-garden", "ctx-a", "ctx-c"};
  return s;
}

constexpr std::string_view kFullScopeText =
    R"({"v":2,"context_id":"ctx-garden","budget_chars":18446744073709551615,"output_tokens":4294967295,)"
    R"("item_cap":6000,"hierarchical":true,"items":[)"
    R"({"tag":"c1","source_type":"context","id":"ctx-garden","rev":3,"contexts":["ctx-garden"],"kind":"",)"
    R"("coverage":false,"target":false},)"
    R"({"tag":"t1","source_type":"entry","id":"e-1","rev":2,"contexts":["ctx-garden"],"kind":"question",)"
    R"("coverage":true,"target":false},)"
    R"({"tag":"n1","source_type":"exploration_note","id":"note-1","rev":1,"contexts":["ctx-a","ctx-b"],"kind":"",)"
    R"("coverage":false,"target":true},)"
    R"({"tag":"r1","source_type":"ref","id":"ref-1","rev":1,"contexts":[],"kind":"text","coverage":false,)"
    R"("target":false}],)"
    R"("context_unit":{"lines":[{"k":"i","item":0,"depth":0,"answer":false,"cont":false}],"day":null,)"
    R"("target":false},"units":[)"
    R"({"lines":[{"k":"h","text":"2025-03-04"},{"k":"i","item":1,"depth":255,"answer":true,"cont":true}],)"
    R"("day":"2025-03-04","target":false},)"
    R"({"lines":[{"k":"nb","id":"nb-1","title":true,"target":true},)"
    R"({"k":"i","item":2,"depth":1,"answer":false,"cont":false}],"day":null,"target":true},)"
    R"({"lines":[{"k":"h","text":"Quote \" back\\slash \u0001 tab\t line\n “curly” é"}],"day":null,"target":false}],)"
    R"("maps":[[0,1],[2],[]],"contexts":[{"id":"ctx-garden","standing":"converted"},)"
    R"({"id":"ctx-a","standing":"saved"},{"id":"ctx-b","standing":"needs_answer"},)"
    R"({"id":"ctx-c","standing":"allowed_once"},{"id":"ctx-d","standing":"declined"},)"
    R"({"id":"ctx-e","standing":"unavailable"}],"excluded_notebooks":["nb-x"],)"
    R"("notebooks":[{"id":"nb-2","title":"Shed plans","notes":4,"notes_included":2,"title_included":true,)"
    R"("excluded_by_you":false,"contexts":["ctx-a"]}],)"
    R"("left_out":[{"what":"thoughts","reason":"outside the branches you chose","count":7}],)"
    R"("thoughts":-1,"answers":1,"notes":1,"references":9223372036854775807,"target":"nb-1",)"
    R"("sources":["ctx-garden","ctx-a","ctx-c"]})";

// Both directions are held against the fixed text, not only against each other: a key misspelt
// alike in writer and reader would survive a plain round trip.
TEST(ScopeText, WritingGivesTheGoldenTextAndReadingItBackGivesTheSameRecordAndText) {
  auto written = scope_to_json(full_scope());
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, kFullScopeText);
  auto read = read_scope(kFullScopeText);
  ASSERT_TRUE(read) << read.error().display();
  EXPECT_EQ(*read, full_scope());
  EXPECT_EQ(*scope_to_json(*read), kFullScopeText);
}

TEST(ScopeText, TheOtherControlCharactersAreWrittenAsLowerCaseEscapes) {
  Scope s;
  // 0x1f is the last control character JSON requires to be escaped. 0x7f lies outside that range
  // and is expected to go through as a raw byte.
  s.context_id = std::string("\b\f\r\x1f\x7f", 5);
  std::string text = *scope_to_json(s);
  // Made of two literals: in the raw one the backslashes are part of the expected text, while \x7f
  // needs an ordinary literal to become the byte itself.
  EXPECT_NE(text.find(R"("context_id":"\b\f\r\u001f)" "\x7f\""), std::string::npos) << text;
  EXPECT_EQ(read_scope(text)->context_id, s.context_id);
}

// The smallest readable scope; the cases below change one part of it.
constexpr std::string_view kMinimal =
    R"({"v":2,"context_id":"c","budget_chars":0,"output_tokens":0,"item_cap":0,"hierarchical":false,"items":[],)"
    R"("context_unit":{"lines":[],"day":null,"target":false},"units":[],"maps":[],"contexts":[],)"
    R"("excluded_notebooks":[],"notebooks":[],"left_out":[],"thoughts":0,"answers":0,"notes":0,"references":0,)"
    R"("target":null,"sources":[]})";

// Replaces the first place where from occurs. If it occurs nowhere the expectation fails and the
// text comes back unchanged, so a case that no longer fits kMinimal is noticed instead of quietly
// testing the plain text.
std::string with(std::string_view from, std::string_view to) {
  std::string text(kMinimal);
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}
std::string with_units(std::string_view units) { return with(R"("units":[])", R"("units":)" + std::string(units)); }
std::string with_items(std::string_view items) { return with(R"("items":[])", R"("items":)" + std::string(items)); }
// Gives a text nested to exactly this many levels: the scope object and the maps array are the
// first two, and levels - 2 arrays go inside. deep(513) adds 511. levels must be at least 2, as
// the difference becomes a string length.
std::string deep(int levels) {
  return with(R"("maps":[])", R"("maps":[)" + std::string(levels - 2, '[') + std::string(levels - 2, ']') + "]");
}

struct Refused {
  const char* name;
  std::string text;
  // Looked for anywhere in the message. Rows that include a path, such as units[0].lines[0], check
  // the place as well as the reason.
  const char* message_part;
};

TEST(ScopeText, MalformedScopesAreRefusedWithAMessageSayingWhere) {
  // The number rows sit just past a limit: 256 for depth, 4294967296 for output_tokens,
  // 9223372036854775808 for thoughts and -1 for the unsigned fields. The array rows do the same
  // for an item's length, with 4 and 9 values where 5 to 8 are allowed. Duplicate keys and deep
  // nesting are refused by the parser, so those rows expect no path.
  const Refused cases[] = {
      {"v twice", with(R"({"v":2,)", R"({"v":2,"v":2,)"), R"(duplicate key "v")"},
      {"a line without k", with_units(R"([{"lines":[{"text":"x"}]}])"), R"(units[0].lines[0]: missing field "k")"},
      {"k of another word", with_units(R"([{"lines":[{"k":"x"}]}])"), R"(unknown variant "x")"},
      {"k in capitals", with_units(R"([{"lines":[{"k":"H","text":"x"}]}])"), "unknown variant"},
      {"k twice", with_units(R"([{"lines":[{"k":"h","k":"h","text":"x"}]}])"), R"(duplicate key "k")"},
      {"depth 256", with_units(R"([{"lines":[{"k":"i","item":0,"depth":256}]}])"), "lines[0].depth: invalid value: 256"},
      {"depth -1", with_units(R"([{"lines":[{"k":"i","item":0,"depth":-1}]}])"), "depth: invalid value: -1"},
      {"an i line without depth", with_units(R"([{"lines":[{"k":"i","item":0}]}])"), R"(missing field "depth")"},
      {"an nb line without title", with_units(R"([{"lines":[{"k":"nb","id":"n"}]}])"), R"(missing field "title")"},
      {"a line as an array", with_units(R"([{"lines":[["h","x"]]}])"), "lines[0]: invalid type: an array"},
      {"output_tokens 2^32", with(R"("output_tokens":0)", R"("output_tokens":4294967296)"),
       "output_tokens: invalid value: 4294967296"},
      {"output_tokens -1", with(R"("output_tokens":0)", R"("output_tokens":-1)"), "output_tokens: invalid value: -1"},
      {"output_tokens 1.0", with(R"("output_tokens":0)", R"("output_tokens":1.0)"), "fraction or exponent"},
      {"output_tokens 1e3", with(R"("output_tokens":0)", R"("output_tokens":1e3)"), "fraction or exponent"},
      {"output_tokens as text", with(R"("output_tokens":0)", R"("output_tokens":"5")"), "invalid type: a string"},
      {"budget_chars -1", with(R"("budget_chars":0)", R"("budget_chars":-1)"), "budget_chars: invalid value: -1"},
      {"thoughts beyond signed 64 bits", with(R"("thoughts":0)", R"("thoughts":9223372036854775808)"),
       "thoughts: invalid value"},
      {"no contexts", with(R"("contexts":[],)", ""), R"(missing field "contexts")"},
      {"standing alone", with(R"("contexts":[])", R"("standing":[])"), R"(missing field "contexts")"},
      {"no v", with(R"("v":2,)", ""), R"(missing field "v")"},
      {"an unknown standing", with(R"("contexts":[])", R"("contexts":[{"id":"a","standing":"maybe"}])"),
       R"(contexts[0].standing: unknown variant "maybe")"},
      {"a standing in capitals", with(R"("contexts":[])", R"("contexts":[{"id":"a","standing":"Saved"}])"),
       "unknown variant"},
      {"a null boolean", with(R"("hierarchical":false)", R"("hierarchical":null)"), "invalid type: null"},
      {"a null text", with(R"("context_id":"c")", R"("context_id":null)"), "context_id: invalid type: null"},
      {"an item of too few values", with_items(R"([["t1","entry","e",1]])"), "items[0]: invalid length 4"},
      {"an item of too many values", with_items(R"([["t1","entry","e",1,[],"",false,false,true]])"),
       "invalid length 9"},
      {"an item without rev", with_items(R"([{"tag":"t1","source_type":"entry","id":"e","contexts":[]}])"),
       R"(items[0]: missing field "rev")"},
      {"a scope that is a text", R"("scope")", "invalid type: a string"},
      {"text after the scope", std::string(kMinimal) + " x", "parse error"},
      {"not JSON", "{", "parse error"},
      {"nesting of 513 levels", deep(513), "nests deeper"},
  };
  for (const Refused& c : cases) {
    auto read = read_scope(c.text);
    // Has to stop the test, since the lines below call error(), which only a failed read has.
    ASSERT_FALSE(read) << c.name;
    EXPECT_EQ(read.error().kind(), ErrorKind::Json) << c.name;
    EXPECT_NE(read.error().text().find(c.message_part), std::string::npos) << c.name << ": " << read.error().text();
  }
}

struct Accepted {
  const char* name;
  std::string text;
  // Gets the scope only after the read has succeeded, so it can use the fields directly.
  std::function<void(const Scope&)> check;
};

TEST(ScopeText, OlderAndLooserFormsReadWithTheirDefaults) {
  // The row with unknown keys inserts "future" at offset 1, just after the opening brace, so that
  // the top level has one too. The limits refused in the table above are met here from the inside:
  // depth 255 and output_tokens 4294967295 must be read.
  const Accepted cases[] = {
      {"no target and no sources", with(R"(,"target":null,"sources":[])", ""),
       [](const Scope& s) {
         EXPECT_FALSE(s.target);
         EXPECT_TRUE(s.sources.empty());
       }},
      {"an item without its later fields", with_items(R"([{"tag":"t1","source_type":"entry","id":"e","rev":4,)"
                                                      R"("contexts":["c"]}])"),
       [](const Scope& s) { EXPECT_EQ(s.items.at(0), (ScopeItem{"t1", "entry", "e", 4, {"c"}, "", false, false})); }},
      {"lines and units without their later fields",
       with_units(R"([{"lines":[{"k":"i","item":0,"depth":3},{"k":"nb","id":"n","title":false}]}])"),
       [](const Scope& s) {
         EXPECT_EQ(s.units.at(0), (Unit{{ItemLine{0, 3, false, false}, NotebookLine{"n", false, false}}, {}, false}));
       }},
      {"depth 255", with_units(R"([{"lines":[{"k":"i","item":0,"depth":255}]}])"),
       [](const Scope& s) { EXPECT_EQ(std::get<ItemLine>(s.units.at(0).lines.at(0)).depth, 255); }},
      {"k after the other keys", with_units(R"([{"lines":[{"text":"Before the launch","k":"h"}]}])"),
       [](const Scope& s) { EXPECT_EQ(std::get<HeadingLine>(s.units.at(0).lines.at(0)).text, "Before the launch"); }},
      {"unknown keys at every level",
       with_units(R"([{"extra":{"deep":[1,{"x":null}]},"lines":[{"k":"h","text":"a","more":[]}],"day":null}])")
           .replace(1, 0, R"("future":[{"a":1}],)"),
       [](const Scope& s) { EXPECT_EQ(s.units.size(), 1u); }},
      {"thoughts -1", with(R"("thoughts":0)", R"("thoughts":-1)"), [](const Scope& s) { EXPECT_EQ(s.thoughts, -1); }},
      {"output_tokens 2^32 - 1", with(R"("output_tokens":0)", R"("output_tokens":4294967295)"),
       [](const Scope& s) { EXPECT_EQ(s.output_tokens, 4294967295u); }},
      {"white space between tokens", "\n\t " + with(R"("v":2)", "\"v\" :\r\n 2") + " \n",
       [](const Scope& s) { EXPECT_EQ(s.v, 2); }},
      {"positional records with their defaults left off",
       with_items(R"([["t1","entry","e",1,["c"]]])"),
       [](const Scope& s) { EXPECT_EQ(s.items.at(0), (ScopeItem{"t1", "entry", "e", 1, {"c"}, "", false, false})); }},
      {"the whole scope as an array",
       R"([2,"c",0,0,0,false,[["t1","entry","e",1,["c"],"fact",true]],[[],null],[[[{"k":"h","text":"x"}],"2025-03-05"]],)"
       R"([[0]],[["c","converted"]],[],[["n","T",1,0,false,true,[]]],[["thoughts","why",2]],1,0,0,0])",
       [](const Scope& s) {
         // The item in the array gives seven of its eight values, so target is left at false.
         EXPECT_EQ(s.items.at(0), (ScopeItem{"t1", "entry", "e", 1, {"c"}, "fact", true, false}));
         // The unit is given as [lines, day], but its heading line remains an object, because
         // lines have no array form.
         EXPECT_EQ(s.units.at(0).day, "2025-03-05");
         EXPECT_EQ(s.contexts.at(0), (ScopeContext{"c", Standing::Converted}));
         EXPECT_EQ(s.notebooks.at(0), (ConversionNotebook{"n", "T", 1, 0, false, true, {}}));
         EXPECT_EQ(s.left_out.at(0), (LeftOut{"thoughts", "why", 2}));
         // The array has 18 values and ends with references. target and sources are the two
         // optional fields behind it.
         EXPECT_FALSE(s.target);
       }},
  };
  for (const Accepted& c : cases) {
    auto read = read_scope(c.text);
    ASSERT_TRUE(read) << c.name << ": " << read.error().display();
    c.check(*read);
  }
}

TEST(ScopeText, TheEarlyProposalFormReadsOnlyWhenAskedFor) {
  // Two changes to the minimal text: contexts becomes standing, and the context unit's target
  // becomes null. The offset is looked up in kMinimal, which holds because the context unit comes
  // before the part already replaced. The 20 skips "day":null,"target": and lands on the five
  // letters of false.
  const std::string early =
      with(R"("contexts":[])", R"("standing":[{"id":"c","standing":"saved"}])")
          .replace(std::string(kMinimal).find(R"("day":null,"target":false)") + 20, 5, "null");
  // Guards the offset arithmetic: if kMinimal were rearranged, the test would stop here and not go
  // on with a text altered in the wrong place.
  ASSERT_NE(early.find(R"("target":null},"units")"), std::string::npos) << early;
  // With the default form both changes are errors: null is not a boolean, and contexts is
  // required.
  EXPECT_FALSE(read_scope(early));
  auto read = read_scope(early, ScopeForm::EarlyProposal);
  ASSERT_TRUE(read) << read.error().display();
  EXPECT_EQ(read->contexts, (std::vector<ScopeContext>{{"c", Standing::Saved}}));
  // The null was skipped, so this is the default and not a value that was read.
  EXPECT_FALSE(read->context_unit.target);
  // Where both are there, the current key counts.
  auto both = read_scope(with(R"("contexts":[])", R"("standing":[{"id":"x","standing":"saved"}],"contexts":[])"),
                         ScopeForm::EarlyProposal);
  ASSERT_TRUE(both);
  // The context x under standing must not appear. An empty contexts list still counts as given, so
  // the fallback is not used.
  EXPECT_TRUE(both->contexts.empty());
}

}  // namespace
}  // namespace mor
