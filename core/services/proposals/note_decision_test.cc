/*
 * Tests decide_against_note, first with live targets and then without a usable one. SetUp stores
 * one note for each situation, and decide runs a single decision in its own write transaction. The
 * decision only reads and is not applied here, so the cases do not influence each other and
 * `replaced` is passed in by hand.
 */
#include "core/services/proposals/note_decision.h"

#include <gtest/gtest.h>

#include "core/records/note_hash.h"
#include "core/services/proposals/proposal_test_vault.h"

namespace mor {
namespace {

using testing::must_exec;

class NoteDecisions : public testing::ProposalTestVault {
 protected:
  void SetUp() override {
    ProposalTestVault::SetUp();
    notebook("nb", "Plans");
    generated_note("top", "nb", "Top", "the top", {shared_});
    generated_note("gen", "nb", "Packaging", "Make an installer.", {shared_}, "top");
    generated_note("edited", "nb", "Themes", "Dark theme later.", {shared_}, "top", 1);
    // Changes the text behind the stored hash's back, so the note counts as written by a
    // conversion and then edited. rev 2 lets the test see that the base is the edited state.
    must_exec(db(), "UPDATE exploration_notes SET body = 'Dark theme now.', rev = 2 WHERE id = 'edited'");
    // The spaces around the title show that the finding's message trims it.
    user_note("mine", "nb", "  My list ", "by hand");
    generated_note("dropped", "nb", "Old Idea", "gone", {shared_});
    // The row stays and is only marked deleted, which is what lets its title be recognised later.
    must_exec(db(), "UPDATE exploration_notes SET deleted_at = 5 WHERE id = 'dropped'");
    notebook("elsewhere", "Other");
    // Same title and text as gen, but in another notebook: if the lookup ignored the notebook,
    // naming it as target would give a replacement.
    generated_note("foreign", "elsewhere", "Packaging", "Make an installer.", {shared_});
  }
  NoteDecision decide(std::string title, std::string text, std::optional<std::string> target,
                      std::set<std::string> replaced = {}) {
    auto decision = write_tx(vault_, [&](WriteTx& tx) {
      return decide_against_note(tx, "nb", title, text, target, replaced);
    });
    // The message is built only when the check fails, so error() is not called on a success.
    EXPECT_TRUE(decision) << decision.error().display();
    // A function that returns a value cannot use ASSERT, so after a failure NoChange stands in and
    // the test can go on without reading a missing decision.
    return decision ? *decision : NoteDecision{NoChange{}};
  }
};

TEST_F(NoteDecisions, TheNoteANamedSectionMeets) {
  EXPECT_TRUE(std::holds_alternative<NoChange>(decide("Packaging", "  Make an installer.\n", "gen")));

  // The trailing space alone makes this a change, because titles are compared exactly. The base
  // hash below is still that of the stored title without the space.
  auto replace = decide("Packaging ", "Make an installer.", "gen");
  ASSERT_TRUE(std::holds_alternative<ReplaceNote>(replace));
  const auto& r = std::get<ReplaceNote>(replace);
  EXPECT_EQ(r.target_note_id, "gen");
  EXPECT_EQ(r.parent_note_id, "top");
  EXPECT_EQ(r.base_rev, 1);
  EXPECT_EQ(r.base_hash, note_text_hash("Packaging", "Make an installer."));
  EXPECT_TRUE(r.included);
  EXPECT_FALSE(r.finding);

  auto over_edits = decide("Themes", "Dark theme never.", "edited");
  ASSERT_TRUE(std::holds_alternative<ReplaceNote>(over_edits));
  const auto& e = std::get<ReplaceNote>(over_edits);
  EXPECT_EQ(e.base_rev, 2);
  EXPECT_EQ(e.base_hash, note_text_hash("Themes", "Dark theme now."));
  // An edited note is still offered for replacement, but left out until the user accepts it.
  EXPECT_FALSE(e.included);
  ASSERT_TRUE(e.finding);
  EXPECT_EQ(e.finding->kind, "replaces_your_edits");

  auto beside = decide("My list", "better words", "mine");
  ASSERT_TRUE(std::holds_alternative<CreateNote>(beside));
  const auto& b = std::get<CreateNote>(beside);
  EXPECT_EQ(b.target_note_id, "mine");
  EXPECT_EQ(b.parent_note_id, std::nullopt);
  EXPECT_TRUE(b.included);
  ASSERT_TRUE(b.finding);
  EXPECT_EQ(b.finding->message,
            "\u201cMy list\u201d is a note you wrote, so it is never replaced: this is proposed as a new note beside it.");
}

TEST_F(NoteDecisions, WithoutAUsableTargetASectionIsANewNote) {
  struct Case {
    std::string title;
    std::optional<std::string> target;
    std::set<std::string> replaced;
    bool included;
    std::optional<std::string> finding_kind;
  };
  // The third case names the deleted note but is titled Fresh, so it is included without a remark;
  // the last has no target, yet its title matches "Old Idea" apart from case and outer spaces, so
  // it is left out.
  const Case cases[] = {
      {"Fresh", std::nullopt, {}, true, std::nullopt},
      {"Fresh", "foreign", {}, true, std::nullopt},        // a note of another notebook
      {"Fresh", "dropped", {}, true, std::nullopt},        // a deleted note
      {"Packaging", "gen", {"gen"}, true, std::nullopt},   // already replaced by an earlier section
      {" old idea ", std::nullopt, {}, false, "you_deleted_this"},
  };
  for (const Case& c : cases) {
    auto decision = decide(c.title, "text", c.target, c.replaced);
    ASSERT_TRUE(std::holds_alternative<CreateNote>(decision)) << c.title;
    const auto& create = std::get<CreateNote>(decision);
    EXPECT_EQ(create.target_note_id, std::nullopt) << c.title;
    EXPECT_EQ(create.included, c.included) << c.title;
    EXPECT_EQ(create.finding ? std::optional<std::string>(create.finding->kind) : std::nullopt, c.finding_kind)
        << c.title;
  }
}

}  // namespace
}  // namespace mor
