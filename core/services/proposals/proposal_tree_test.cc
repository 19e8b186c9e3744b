/*
 * Checks the outline of a proposal's sections and the moves within it, printing both as short text
 * so that one string holds a whole expected result. Node lists are built by hand with proposed and
 * chain_of, so no vault or database is needed. Because the text follows the returned order, a
 * right set of entries in the wrong order fails too.
 */
#include "core/services/proposals/proposal_tree.h"

#include <gtest/gtest.h>

#include "core/services/proposals/proposal_move.h"

namespace mor {
namespace {

// The node is left unplaced, so its effective placement is the parent and position given here.
ProposalNode proposed(std::string id, std::optional<std::string> parent, int64_t position) {
  return ProposalNode{std::move(id), std::move(parent), position, false, std::nullopt, std::nullopt};
}

// "id@depth" per outline entry, joined by blanks.
std::string outline_text(const std::vector<ProposalNode>& nodes) {
  std::string out;
  for (const OutlineEntry& e : proposal_outline(nodes)) {
    if (!out.empty()) out += ' ';
    out += nodes[e.index].id + "@" + std::to_string(e.depth);
  }
  return out;
}

// A section put second beneath A prints as "B>A:1", and one without a parent as "B>top:1". A
// refusal prints its message, so both outcomes fit the same case table.
std::string placements_text(const std::expected<std::vector<ProposalPlacement>, std::string>& moved) {
  if (!moved) return "refused: " + moved.error();
  std::string out;
  for (const ProposalPlacement& p : *moved) {
    if (!out.empty()) out += ' ';
    out += p.id + ">" + p.parent.value_or("top") + ":" + std::to_string(p.position);
  }
  return out;
}

TEST(ProposalOutline, FollowsTheEffectivePlacements) {
  // B is proposed beneath A but placed without a parent, so it belongs at depth 0. Its missing
  // position reads as 0 and ties with A's; the lower id wins, and A's child C is listed before B.
  ProposalNode b_on_top = proposed("B", "A", 1);
  b_on_top.placed = true;  // placed at the top with no position: 0
  ProposalNode d_elsewhere = proposed("D", "other-draft", 0);
  struct Case {
    const char* name;
    std::vector<ProposalNode> nodes;
    std::string outline;
  };
  // In the cycle case neither X nor Y is a root, so R leads in spite of its position 5, and the
  // walk then restarts at X with Y beneath it. In the byte case "B" (66) sorts before "a" (97),
  // and "a" before the longer "ab".
  const Case cases[] = {
      {"children by position", {proposed("A", std::nullopt, 0), proposed("B", "A", 1), proposed("C", "A", 0)},
       "A@0 C@1 B@1"},
      {"placed at the top ties by id", {proposed("A", std::nullopt, 0), b_on_top, proposed("C", "A", 0)},
       "A@0 C@1 B@0"},
      {"an unknown or own parent is the top", {proposed("E", "E", 1), d_elsewhere}, "D@0 E@0"},
      {"a cycle comes last", {proposed("X", "Y", 0), proposed("Y", "X", 0), proposed("R", std::nullopt, 5)},
       "R@0 X@0 Y@1"},
      {"ids compare byte by byte", {proposed("ab", std::nullopt, 0), proposed("a", std::nullopt, 0),
                                    proposed("B", std::nullopt, 0)},
       "B@0 a@0 ab@0"},
  };
  for (const Case& c : cases) EXPECT_EQ(outline_text(c.nodes), c.outline) << c.name;
}

TEST(ProposalOutline, HoldsTheDepthAt255) {
  std::vector<ProposalNode> chain{proposed("n0", std::nullopt, 0)};
  // The chain runs from n0 to n299, so its last node lies 299 levels down, more than the depth
  // field can hold.
  for (int i = 1; i < 300; ++i) chain.push_back(proposed("n" + std::to_string(i), "n" + std::to_string(i - 1), 0));
  const auto outline = proposal_outline(chain);
  ASSERT_EQ(outline.size(), 300u);
  EXPECT_EQ(outline[254].depth, 254);
  EXPECT_EQ(outline[255].depth, 255);
  EXPECT_EQ(outline[299].depth, 255);
  // Only the depth stops growing; nodes beyond the limit are still listed, in order.
  EXPECT_EQ(chain[outline[299].index].id, "n299");
}

// A chain root > c1 > ... > c`n`, plus a top-level "solo".
std::vector<ProposalNode> chain_of(int n) {
  std::vector<ProposalNode> nodes{proposed("root", std::nullopt, 0)};
  std::string above = "root";
  // Each pass hangs the new node beneath the one made just before, whose id is kept in above.
  for (int i = 1; i <= n; ++i) {
    nodes.push_back(proposed("c" + std::to_string(i), above, 0));
    above = "c" + std::to_string(i);
  }
  nodes.push_back(proposed("solo", std::nullopt, 1));
  return nodes;
}

TEST(MoveProposalNote, RenumbersTheGroupsItLeavesAndJoins) {
  // Two groups to start from: A, B, C at the top and K, L beneath A, both numbered from 0.
  const std::vector<ProposalNode> flat{proposed("A", std::nullopt, 0), proposed("B", std::nullopt, 1),
                                       proposed("C", std::nullopt, 2), proposed("K", "A", 0),
                                       proposed("L", "A", 1)};
  struct Case {
    const char* name;
    std::string section;
    std::optional<std::string> parent;
    size_t index;
    std::string placements;
  };
  // Placements cover whole groups, unchanged positions included, with the group left listed before
  // the one joined. Moving B beneath A at index 1 closes the gap at the top, so C goes from 2 to
  // 1, and pushes L from 1 to 2.
  const Case cases[] = {
      {"within its group", "C", std::nullopt, 0, "C>top:0 A>top:1 B>top:2"},
      {"an index past the end goes last", "A", std::nullopt, 99, "B>top:0 C>top:1 A>top:2"},
      {"beneath another", "B", "A", 1, "A>top:0 C>top:1 K>A:0 B>A:1 L>A:2"},
      {"to the top", "L", std::nullopt, 1, "K>A:0 A>top:0 L>top:1 B>top:2 C>top:3"},
      {"unknown section", "Z", std::nullopt, 0, "refused: that note is not in this proposal"},
      {"unknown parent", "B", "Z", 0, "refused: that parent is not in this proposal"},
      {"into itself", "A", "A", 0, "refused: a note cannot be moved into itself or beneath itself"},
      {"beneath its child", "A", "K", 0, "refused: a note cannot be moved into itself or beneath itself"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(placements_text(move_proposal_note(flat, c.section, c.parent, c.index)), c.placements) << c.name;
}

// Depth counts from 0 at the root, and a moved section brings its subtree along. Put beneath tc3,
// c1 lands at depth 4 and c3 at 6, which is allowed; beneath tc4, c3 would reach 7.
TEST(MoveProposalNote, KeepsTheNestingWithinSixLevels) {
  // "solo" has no children; c1 carries a subtree two levels high in chain_of(3).
  EXPECT_TRUE(move_proposal_note(chain_of(5), "solo", "c5", 0));    // depth 6 + 0
  EXPECT_EQ(placements_text(move_proposal_note(chain_of(6), "solo", "c6", 0)),
            "refused: notes nest at most 6 levels deep");           // depth 7
  std::vector<ProposalNode> two_trees = chain_of(3);                // root > c1 > c2 > c3
  // The second chain gets a "t" before every id and parent. Both must change together: with the
  // ids alone renamed, the copies would hang beneath the first chain.
  for (ProposalNode n : chain_of(4)) {
    n.id = "t" + n.id;
    if (n.parent_proposal_id) n.parent_proposal_id = "t" + *n.parent_proposal_id;
    two_trees.push_back(n);                                         // troot > tc1 > ... > tc4
  }
  EXPECT_TRUE(move_proposal_note(two_trees, "c1", "tc3", 0));       // 4 + 2
  EXPECT_EQ(placements_text(move_proposal_note(two_trees, "c1", "tc4", 0)),
            "refused: notes nest at most 6 levels deep");           // 5 + 2
}

}  // namespace
}  // namespace mor
