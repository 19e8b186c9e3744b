/*
 * Checks that moving a section stores new places for the draft's sections, and that a refused move
 * leaves them as they were. SetUp proposes A and B at the top with K under A, the tests move
 * sections by title, and arrangement() turns the stored places and revs into one string to
 * compare.
 */
#include "core/services/proposals/proposal_arrange.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "core/services/proposals/proposal_test_vault.h"

namespace mor {
namespace {

using testing::must_exec;

class ArrangeProposal : public testing::ProposalTestVault {
 protected:
  void SetUp() override {
    ProposalTestVault::SetUp();
    const std::string t = thought(shared_, "Pack the installer");
    // A top note has no "parent" key at all, rather than a null one.
    auto note = [&](const char* id, const char* parent) {
      Json n = {{"id", id}, {"title", id}, {"text", std::string("About ") + id}, {"sources", {t}}};
      if (parent) n["parent"] = parent;
      return n;
    };
    id_ = propose(Json{{"notes", {note("A", nullptr), note("B", nullptr), note("K", "A")}}});
    // The ids sent in the proposal are not those of the stored rows, so each row's id is looked up
    // by title. Titles must therefore be unique in the draft.
    for (const char* title : {"A", "B", "K"})
      section_[title] = text("SELECT id FROM exploration_note_proposals WHERE title = '" + std::string(title) + "'");
  }
  // Takes titles and turns them into stored ids. `as` runs the same move as another actor's vault.
  Result<std::string> move(const std::string& title, std::optional<std::string> parent, int64_t index,
                           const Vault* as = nullptr) {
    return write_tx(as ? *as : vault_, [&](WriteTx& tx) {
      return arrange_proposal_section(tx, section_.at(title), parent ? std::optional(section_.at(*parent)) : parent,
                                      index);
    });
  }
  // "title>parent title:position:placed:rev" of every section, by title.
  std::string arrangement() {
    return text("SELECT group_concat(x, ' ') FROM (SELECT p.title || '>' || COALESCE(q.title, 'top') || ':' || "
                "COALESCE(p.placed_position, '-') || ':' || p.placed || ':' || p.rev AS x FROM "
                "exploration_note_proposals p LEFT JOIN exploration_note_proposals q ON q.id = p.placed_parent "
                "WHERE p.generation_id = '" + id_ + "' ORDER BY p.title)");
  }
  int64_t generation_rev() { return count("SELECT rev FROM exploration_generations WHERE id = '" + id_ + "'"); }

  std::string id_;
  std::map<std::string, std::string> section_;
};

TEST_F(ArrangeProposal, AMoveStoresTheUsersPlacesAndTouchesTheDraft) {
  const int64_t before = generation_rev();
  batches_.clear();
  auto moved = move("B", "A", -3);
  ASSERT_TRUE(moved) << moved.error().display();
  EXPECT_EQ(*moved, id_);
  // The index -3 counts as 0, so B lands before K under A and K is renumbered to 1. A keeps its
  // place but is stored too, which is why all three stand at rev 2.
  EXPECT_EQ(arrangement(), "A>top:0:1:2 B>A:0:1:2 K>A:1:1:2");
  EXPECT_EQ(generation_rev(), before + 1);
  ASSERT_EQ(batches_.size(), 1u);
  // The proposed parent is still null: the user's move is kept beside the proposal, not over it.
  EXPECT_EQ(count("SELECT proposed.parent_proposal_id IS NULL FROM exploration_note_proposals proposed WHERE title = 'B'"),
            1);

  ASSERT_TRUE(move("B", std::nullopt, 99));
  // An index of 99 is past the end and means last, so B follows A at the top and K closes the gap
  // under A at 0.
  EXPECT_EQ(arrangement(), "A>top:0:1:3 B>top:1:1:3 K>A:0:1:3");
}

TEST_F(ArrangeProposal, ARefusedMoveChangesNothing) {
  const std::string before = arrangement();
  // A vault whose actor is not the user, for the case that must be refused whatever the move.
  Vault helper = assistant();
  struct Case {
    std::function<Result<std::string>()> move;
    std::string text;
  };
  const Case cases[] = {
      {[&] { return move("A", "K", 0); }, "a note cannot be moved into itself or beneath itself"},
      {[&] { return move("A", "A", 0); }, "a note cannot be moved into itself or beneath itself"},
      {[&] { return move("B", "A", 0, &helper); }, "only you can arrange a proposal"},
  };
  for (const Case& c : cases) {
    auto refused = c.move();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), c.text);
  }
  must_exec(db(), "UPDATE exploration_generations SET archived_at = 3 WHERE id = '" + id_ + "'");
  EXPECT_EQ(move("B", "A", 0).error().text(), kProposalArchived);
  // The archive mark is cleared as well, so only the status can cause this refusal.
  must_exec(db(), "UPDATE exploration_generations SET archived_at = NULL, status = 'failed' WHERE id = '" + id_ + "'");
  EXPECT_EQ(move("B", "A", 0).error().text(), kDraftFinal);
  // The draft is still failed here, yet the answer names the section, which shows that the section
  // is looked up before the draft's state is checked.
  must_exec(db(), "UPDATE exploration_note_proposals SET status = 'rejected' WHERE title = 'B'");
  EXPECT_EQ(move("B", "A", 0).error().text(), "draft section " + section_.at("B"));
  // The compared string holds each section's rev, so even a write that left the places alone would
  // show.
  EXPECT_EQ(arrangement(), before);
}

}  // namespace
}  // namespace mor
