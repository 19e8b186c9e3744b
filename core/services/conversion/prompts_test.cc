/*
 * Checks the prompts of the three stages against exact texts, tags and manifests, using real rows
 * in a test vault and a scope built by hand. The fixture creates the context, two thoughts and a
 * note, then lays out items and units that refer to each other by index. Tests pass a
 * PlannedRequest through build, or call build_prompts directly where a refusal is expected. Revs
 * are read from the tables and not written as constants, except where a test sets them itself.
 */
#include "core/services/conversion/prompts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/services/conversion/conversion_test_vault.h"
#include "core/services/conversion/prompt_texts.h"
#include "core/services/conversion/request_identity.h"
#include "core/services/thoughts/thought_operations.h"

namespace mor {
namespace {

using testing::must_exec;
using testing::test_destination;

std::string golden(const std::string& name) {
  // Binary mode keeps the bytes as stored; text mode could translate line endings on some
  // platforms and break the exact comparison.
  std::ifstream in(std::string(MOR_SOURCE_DIR) + "/core/services/conversion/testdata/prompts/" + name + ".txt",
                   std::ios::binary);
  // A file that cannot be opened is reported by name and the test goes on with an empty string, so
  // the comparison that follows fails too.
  EXPECT_TRUE(in) << name;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(SystemPrompts, EachReadsExactlyAsWritten) {
  // Every change to the wording of a system prompt has to be made in its testdata file as well.
  EXPECT_EQ(system_prompt(SystemPrompt::Condense), golden("condense"));
  EXPECT_EQ(system_prompt(SystemPrompt::Merge), golden("merge"));
  EXPECT_EQ(system_prompt(SystemPrompt::Write), golden("write"));
  EXPECT_EQ(system_prompt(SystemPrompt::Update), golden("update"));
  // The merge prompt's extra sentence follows the tag rule on the same line.
  EXPECT_NE(system_prompt(SystemPrompt::Merge).find("say so. When you combine points"), std::string::npos);
}

// The position is an index into scope.items, not the number in a tag: item(2) is the note tagged
// n3.
Line item(uint64_t position, uint8_t depth = 0, bool cont = false) {
  return ItemLine{.item = position, .depth = depth, .answer = false, .cont = cont};
}

// Holds one conversion whose scope covers the cases the tests need: tags with gaps, an indented
// thought, a note, and a thought continued in a later unit. Tests may change conversion_ halfway
// through, for instance its version or target, and build again from the same rows.
class RequestPromptsTest : public testing::ConversionTestVault {
 protected:
  void SetUp() override {
    ConversionTestVault::SetUp();
    // The context comes first because thought() files its entries under origin_. The spaces around
    // the title let the tests see that it is trimmed.
    origin_ = ai_context("  Rope bridge ");
    first_ = thought("Which planks carry the weight?");
    second_ = thought("Oak, if it is dry.");
    notebook("nb-1", "Bridge notes");
    user_note("note-1", "nb-1", "Check the anchors each spring.");

    Scope& scope = conversion_.scope;
    scope.context_id = origin_;
    // Far above the length of every body here, so no text is cut short.
    scope.item_cap = 1000;
    // The numbers 12, 40 and 3 differ from the 1, 2 and 1 that renumbering gives, so a tag left
    // unchanged shows up in the assertions.
    scope.items = {
        ScopeItem{.tag = "t12", .source_type = "entry", .id = first_},
        ScopeItem{.tag = "t40", .source_type = "entry", .id = second_},
        ScopeItem{.tag = "n3", .source_type = "exploration_note", .id = "note-1"},
        ScopeItem{.tag = "c1", .source_type = "context", .id = origin_},
    };
    scope.context_unit = Unit{.lines = {item(3)}};
    // Unit 0 holds both thoughts, the second one indented, and unit 1 the note. Unit 2 continues
    // the first thought and repeats the note. Position 3 is thus the first one out of range.
    scope.units = {Unit{.lines = {item(0), item(1, 1)}}, Unit{.lines = {item(2)}},
                   Unit{.lines = {item(0, 0, true), item(2)}}};
    conversion_.id = "gen-1";
    conversion_.context_id = origin_;
  }
  std::string thought(const std::string& body) {
    auto made = add_entry(vault_, NewEntry{origin_, std::nullopt, EntryKind::Thought, body, std::nullopt});
    // The message after << is evaluated only when the expectation fails, so error() is not called
    // on a success.
    EXPECT_TRUE(made) << made.error().display();
    return made ? made->id : "";
  }
  RequestPrompts build(const PlannedRequest& request, const std::map<std::string, std::string>& texts = {}) {
    // A failed build is recorded and yields empty prompts. Tests that expect a refusal call
    // build_prompts themselves to inspect the error.
    auto prompts = build_prompts(db(), conversion_, request, texts);
    EXPECT_TRUE(prompts) << prompts.error().display();
    return prompts ? *prompts : RequestPrompts{};
  }
  int64_t rev_of(const std::string& table, const std::string& id) {
    // Queries the table directly, so the expected revs do not depend on current_source_rev, which
    // is under test.
    auto stmt = db().cached("SELECT rev FROM " + table + " WHERE id = ?1").value();
    stmt.bind(1, id);
    EXPECT_TRUE(stmt.step().value());
    return stmt.integer(0).value();
  }

  std::string origin_, first_, second_;
  Generation conversion_;
};

TEST_F(RequestPromptsTest, AMapRequestRenumbersItsTagsFromOne) {
  // Units 0 and 1 cover items 0 to 2. Thoughts and notes are counted separately: t12 and t40
  // become t1 and t2, while n3 becomes n1.
  const PlannedRequest map{.units = {0, 1}, .level = 0, .ordinal = 0, .stage = ChunkStage::Map};
  const RequestPrompts prompts = build(map);
  EXPECT_EQ(prompts.system, system_prompt(SystemPrompt::Condense));
  EXPECT_TRUE(prompts.user.starts_with(
      "This is one part of the notes of the context “Rope bridge”.\n\nThe notes follow. Indentation shows how "
      "they relate: an indented item sits beneath the one above it, and an answer sits beneath its question.\n\n- [t1] "))
      << prompts.user;
  for (const char* tag : {"[t1]", "[t2]", "[n1]"}) EXPECT_NE(prompts.user.find(tag), std::string::npos) << tag;
  for (const char* tag : {"[t12]", "[t40]", "[n3]"}) EXPECT_EQ(prompts.user.find(tag), std::string::npos) << tag;
  // Renumbering touches only the tags in the text; the manifest still names the sources by their
  // own ids.
  EXPECT_EQ(prompts.items, (std::vector<ManifestItem>{{"entry", first_, rev_of("entries", first_)},
                                                      {"entry", second_, rev_of("entries", second_)},
                                                      {"exploration_note", "note-1", rev_of("exploration_notes", "note-1")}}));

  // The same request under version 1 shows the scope's tags unchanged.
  conversion_.scope.v = 1;
  const RequestPrompts early = build(map);
  for (const char* tag : {"[t12]", "[t40]", "[n3]"}) EXPECT_NE(early.user.find(tag), std::string::npos) << tag;
}

TEST_F(RequestPromptsTest, AReduceRequestNumbersItsPartsAndTheirTags) {
  const PlannedRequest merge{.chunks = {"p1", "p2", "p3"}, .level = 1, .ordinal = 0, .stage = ChunkStage::Reduce};
  // p1 cites t40 first, so it becomes t1; t12 follows as t2, which turns [t12, t40] into [t2, t1].
  // p3 has no text and leaves a bare heading.
  const RequestPrompts prompts = build(merge, {{"p1", "Dry oak holds [t40]."}, {"p2", "Both agree [t12, t40]."}});
  EXPECT_EQ(prompts.system, system_prompt(SystemPrompt::Merge));
  EXPECT_EQ(prompts.user,
            "The summaries follow, in the order of the notes they condense.\n\n### Part 1\nDry oak holds [t1]."
            "\n\n### Part 2\nBoth agree [t2, t1].\n\n### Part 3\n");
  EXPECT_TRUE(prompts.items.empty());
}

TEST_F(RequestPromptsTest, AWriteRequestSendsTheContextUnitTheCondensedPartsAndItsUnits) {
  const PlannedRequest write{.units = {1}, .chunks = {"p1", "p2"}, .level = 1, .ordinal = 0,
                             .stage = ChunkStage::Write};
  const RequestPrompts prompts = build(write, {{"p1", "Dry oak holds [t40]."}});
  EXPECT_EQ(prompts.system, system_prompt(SystemPrompt::Write));
  const std::string context_part = "[c1] Context “Rope bridge”";
  // Unlike in a reduce, t40 stays t40. The missing p2 leaves an empty body: one line feed ends its
  // heading and two separate it from the next part, hence three in a row.
  const std::string after = "\n\nThe summaries follow, in the order of the notes they condense.\n\n### Condensed part 1\n"
                            "Dry oak holds [t40].\n\n### Condensed part 2\n\n\n- [n3] ";
  EXPECT_TRUE(prompts.user.starts_with(std::string(prompt_text::kNotesHead) + "\n\n" + context_part)) << prompts.user;
  EXPECT_NE(prompts.user.find(after), std::string::npos) << prompts.user;
  // The thought cited in a condensed part is not listed, because its own text is not rendered in
  // this request.
  EXPECT_EQ(prompts.items, (std::vector<ManifestItem>{{"context", origin_, rev_of("contexts", origin_)},
                                                      {"exploration_note", "note-1", rev_of("exploration_notes", "note-1")}}));

  conversion_.scope.target = "nb-1";
  EXPECT_EQ(build(write).system, system_prompt(SystemPrompt::Update));
}

TEST_F(RequestPromptsTest, AThoughtSplitOverTwoPiecesIsListedOnce) {
  // The item lines run context, first, second, first continued, note. The continued one is skipped
  // in the manifest, which leaves the four ids below.
  const PlannedRequest write{.units = {0, 2}, .level = 0, .ordinal = 0, .stage = ChunkStage::Write};
  const RequestPrompts prompts = build(write);
  std::vector<std::string> ids;
  ids.reserve(prompts.items.size());
  for (const ManifestItem& m : prompts.items) ids.push_back(m.id);
  EXPECT_EQ(ids, (std::vector<std::string>{origin_, first_, second_, "note-1"}));
  EXPECT_NE(prompts.user.find("(continued)"), std::string::npos) << prompts.user;
}

TEST_F(RequestPromptsTest, APartThatIsNotThereIsRefused) {
  const PlannedRequest map{.units = {3}, .level = 0, .ordinal = 0, .stage = ChunkStage::Map};
  auto refused = build_prompts(db(), conversion_, map, {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::Invalid);
  EXPECT_EQ(refused.error().text(), "a conversion names a part it does not have");

  // Only the conversion's own context_id changes and unit 0 is valid, so the error can come only
  // from the title lookup that opens a map request.
  conversion_.context_id = "no-such-context";
  const PlannedRequest first{.units = {0}, .level = 0, .ordinal = 0, .stage = ChunkStage::Map};
  auto no_title = build_prompts(db(), conversion_, first, {});
  ASSERT_FALSE(no_title);
  EXPECT_EQ(no_title.error().kind(), ErrorKind::Db);
}

TEST_F(RequestPromptsTest, TheRevComesFromTheTableTheSourceTypeNames) {
  // Revs 7 and 5 are set by hand, so a fixed or default value could not pass for the stored one.
  must_exec(db(), "UPDATE entries SET rev = 7 WHERE id = '" + first_ + "'");
  must_exec(db(), "INSERT INTO refs(id, context_id, kind, title, locator, note, created_at, updated_at, rev) "
                  "VALUES ('ref-1', '" + origin_ + "', 'url', 'Rope', 'https://rope.example', '', 1, 1, 5)");
  struct Row {
    ScopeItem item;
    int64_t rev;
  };
  // The rows leave the tag out because the lookup uses only the type and the id. The last one
  // shows that an unknown type is looked up among the contexts.
  const Row rows[] = {
      {ScopeItem{.source_type = "entry", .id = first_}, 7},
      {ScopeItem{.source_type = "ref", .id = "ref-1"}, 5},
      {ScopeItem{.source_type = "exploration_note", .id = "note-1"}, rev_of("exploration_notes", "note-1")},
      {ScopeItem{.source_type = "context", .id = origin_}, rev_of("contexts", origin_)},
      {ScopeItem{.source_type = "anything else", .id = origin_}, rev_of("contexts", origin_)},
  };
  for (const Row& row : rows) EXPECT_EQ(current_source_rev(db(), row.item).value(), row.rev) << row.item.source_type;
  auto missing = current_source_rev(db(), ScopeItem{.source_type = "entry", .id = "gone"});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), ErrorKind::Db);
}

TEST_F(RequestPromptsTest, AnEditedSourceChangesTheInputHashAndNothingElseDoes) {
  const PlannedRequest map{.units = {0}, .level = 0, .ordinal = 0, .stage = ChunkStage::Map};
  auto hashes_now = [&](const Destination& destination) {
    // Builds anew on each call, so a rev changed in between is picked up.
    const RequestPrompts p = build(map);
    return prompt_hashes(destination, "model-a", p.system, p.user, p.items);
  };
  const PromptHashes before = hashes_now(test_destination());
  Destination elsewhere = test_destination();
  elsewhere.connection_id = "conn-2";
  EXPECT_EQ(hashes_now(elsewhere), before);

  // Unit 0 renders the second thought too, so its rev is in the manifest. The body stays the same,
  // which keeps the prompt hash equal while the input hash moves.
  must_exec(db(), "UPDATE entries SET rev = rev + 1 WHERE id = '" + second_ + "'");
  const PromptHashes after = hashes_now(test_destination());
  EXPECT_EQ(after.prompt_sha256, before.prompt_sha256);
  EXPECT_NE(after.input_hash, before.input_hash);
}

}  // namespace
}  // namespace mor
