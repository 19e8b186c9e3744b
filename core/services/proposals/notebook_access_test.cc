/*
 * Checks which parts of a notebook a caller may read, and how the tree behind that answer is
 * ordered and gathers its contexts. Each test fills the vault through the fixture's helpers,
 * changes rows by direct SQL where it needs a deletion, an edit or a link, and then asks as a
 * caller with a chosen set of shared contexts. Most questions go straight to notebook_readability;
 * the memo test goes through notebook_access, and the last test loads the tree without a caller.
 */
#include "core/services/proposals/notebook_access.h"

#include <gtest/gtest.h>

#include "core/services/proposals/notebook_tree.h"
#include "core/services/proposals/proposal_test_vault.h"

namespace mor {
namespace {

using testing::must_exec;

class NotebookAccess : public testing::ProposalTestVault {
 protected:
  // Callers differ only in their shared contexts, so two different answers about the same notebook
  // come from sharing alone.
  ToolCaller caller(std::initializer_list<std::string> shared) {
    ToolCaller c{client_, "Example assistant", true, {}};
    for (const std::string& id : shared) c.shared.ids.insert(id);
    return c;
  }
  // A failure and a notebook that is not shared would both end as none here, so a failure is
  // reported to the test before it is turned into none.
  std::optional<NotebookReadability> readability(const std::string& notebook_id, const ToolCaller& who) {
    auto answer = notebook_readability(db(), who, notebook_id);
    EXPECT_TRUE(answer) << answer.error().display();
    return answer ? *answer : std::nullopt;
  }
  // The notes sit in a map keyed by id, so the ids come out in ascending order, not in outline
  // order, and expected lists must be sorted.
  static std::vector<std::string> readable_ids(const NotebookReadability& r) {
    std::vector<std::string> ids;
    ids.reserve(r.readable_notes.size());
    for (const auto& [id, contexts] : r.readable_notes) ids.push_back(id);
    return ids;
  }
};

TEST_F(NotebookAccess, ANoteIsReadableOnlyWhenEveryContextItCameFromIsShared) {
  notebook("one", "From A");
  generated_note("one-1", "one", "First", "text", {shared_});
  generated_note("one-2", "one", "Second", "text", {shared_}, "", 1);
  notebook("mixed", "From A and B");
  generated_note("mixed-a", "mixed", "A", "text", {shared_});
  generated_note("mixed-b", "mixed", "B", "text", {other_}, "", 1);
  // This note tells "every context" from "some context": sharing one of its two sources must not
  // be enough.
  generated_note("mixed-ab", "mixed", "AB", "text", {shared_, other_}, "", 2);

  auto whole = readability("one", caller({shared_}));
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->title, "From A");
  EXPECT_EQ(readable_ids(*whole), (std::vector<std::string>{"one-1", "one-2"}));
  EXPECT_EQ(whole->withheld, 0u);
  EXPECT_TRUE(whole->readable_entirely());
  // With no readable note the whole answer is none, not a record with an empty note list.
  EXPECT_FALSE(readability("one", caller({other_})));

  auto part = readability("mixed", caller({shared_}));
  ASSERT_TRUE(part);
  // The notebook also draws on other_, which this caller lacks, so the title goes even though one
  // note can be read.
  EXPECT_EQ(part->title, std::nullopt);
  EXPECT_EQ(readable_ids(*part), std::vector<std::string>{"mixed-a"});
  // Of three notes only mixed-a is readable; mixed-b and mixed-ab are counted but not named.
  EXPECT_EQ(part->withheld, 2u);
  EXPECT_FALSE(part->readable_entirely());
  // The full set comes back even when part of it is not shared, so it must not be taken for what
  // the caller may see.
  EXPECT_EQ(part->contexts, (std::set<std::string>{shared_, other_}));

  auto both = readability("mixed", caller({shared_, other_}));
  ASSERT_TRUE(both);
  EXPECT_TRUE(both->readable_entirely());
  EXPECT_EQ(both->readable_notes.at("mixed-ab"), (std::set<std::string>{shared_, other_}));
}

TEST_F(NotebookAccess, NotebooksOutsideKnowledgeDeletedOrWrittenByHandAreNotShared) {
  notebook("filed-out", "Not in Knowledge", false);
  generated_note("fo-1", "filed-out", "Note", "text", {shared_});
  notebook("deleted", "Deleted");
  generated_note("d-1", "deleted", "Note", "text", {shared_});
  must_exec(db(), "UPDATE explorations SET deleted_at = 5 WHERE id = 'deleted'");
  // The linked context is shared, yet a link alone opens nothing: the only note has no generated
  // text, so no note is readable.
  notebook("by-hand", "By hand");
  user_note("h-1", "by-hand", "Mine", "my own words");
  must_exec(db(), "INSERT INTO exploration_contexts(id, exploration_id, context_id, created_at, updated_at) "
                  "VALUES ('link-1', 'by-hand', '" + shared_ + "', 1, 1)");
  notebook("edited", "Edited");
  generated_note("e-1", "edited", "Kept", "text", {shared_});
  generated_note("e-2", "edited", "Changed", "text", {shared_}, "", 1);
  // Writing the body directly leaves generated_hash as it was, so the text no longer matches it
  // and the note stops counting as generated.
  must_exec(db(), "UPDATE exploration_notes SET body = 'the user rewrote this' WHERE id = 'e-2'");

  auto everyone = caller({shared_, other_, hidden_});
  // All contexts are shared here, so sharing cannot be the reason for a refusal. An id without a
  // row also gives none, not an error.
  for (const char* id : {"filed-out", "deleted", "by-hand", "missing"}) EXPECT_FALSE(readability(id, everyone)) << id;
  // An edited note no longer stands for its sources, so it is withheld.
  auto edited = readability("edited", everyone);
  ASSERT_TRUE(edited);
  EXPECT_EQ(readable_ids(*edited), std::vector<std::string>{"e-1"});
  EXPECT_EQ(edited->withheld, 1u);
}

TEST_F(NotebookAccess, OneCallAsksTheVaultOncePerNotebook) {
  notebook("one", "From A");
  generated_note("one-1", "one", "First", "text", {shared_});
  NotebookMemo memo;
  auto who = caller({shared_});
  auto first = notebook_access(db(), who, memo, "one");
  // The first test is for a failed read, the second for a notebook that is not shared.
  ASSERT_TRUE(first && *first);
  auto missing = notebook_access(db(), who, memo, "missing");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);

  // Both facts are now turned round: the notebook that was readable is deleted, and the missing
  // one exists with a readable note. Answers that stay the same can only come from the memo.
  must_exec(db(), "UPDATE explorations SET deleted_at = 5 WHERE id = 'one'");
  notebook("missing", "Made since");
  generated_note("m-1", "missing", "First", "text", {shared_});
  auto again = notebook_access(db(), who, memo, "one");
  ASSERT_TRUE(again && *again);
  EXPECT_FALSE(*notebook_access(db(), who, memo, "missing"));
  // Asking without the memo sees the deletion.
  EXPECT_FALSE(readability("one", who));
  EXPECT_EQ(memo.size(), 2u);
}

TEST_F(NotebookAccess, TheTreeWalksNotesDepthFirstAndGathersItsContexts) {
  notebook("nb", "Tree");
  // Rows go in out of order, so the expected order has to come from positions and parents, not
  // from insertion.
  generated_note("b", "nb", "B", "text", {shared_}, "", 2);
  generated_note("a", "nb", "A", "text", {shared_}, "", 1);
  generated_note("a2", "nb", "A2", "text", {other_}, "a", 2);
  generated_note("a1", "nb", "A1", "text", {shared_}, "a", 1);
  generated_note("a1x", "nb", "A1x", "text", {shared_}, "a1", 0);
  generated_note("gone", "nb", "Gone", "text", {hidden_}, "", 0);
  generated_note("orphan", "nb", "Orphan", "text", {shared_}, "gone", 3);
  must_exec(db(), "UPDATE exploration_notes SET deleted_at = 5 WHERE id = 'gone'");
  std::string linked = thought(other_, "a linked thought");
  must_exec(db(), "INSERT INTO exploration_thought_links(id, exploration_id, thought_id, created_at, updated_at) "
                  "VALUES ('tl', 'nb', '" + linked + "', 1, 1)");

  auto tree = load_notebook_tree(db(), "nb");
  ASSERT_TRUE(tree) << tree.error().display();
  std::vector<std::string> order;
  std::vector<int> depths;
  for (const TreeNote& note : tree->notes) {
    order.push_back(note.id);
    depths.push_back(note.depth);
  }
  // The top level is a (1), b (2) and orphan (3), the last raised there because its parent is
  // deleted. Below a come a1, with a1x beneath it, and then a2.
  EXPECT_EQ(order, (std::vector<std::string>{"a", "a1", "a1x", "a2", "b", "orphan"}));
  EXPECT_EQ(depths, (std::vector<int>{0, 1, 2, 1, 0, 0}));
  // The deleted note's sources still count for the notebook.
  EXPECT_EQ(tree->contexts, (std::set<std::string>{shared_, other_, hidden_}));
  // Index 3 is a2, whose own sources are kept apart from those of its parent a.
  EXPECT_EQ(tree->notes[3].source_contexts, std::set<std::string>{other_});

  auto missing = load_notebook_tree(db(), "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), ErrorKind::Db);
}

}  // namespace
}  // namespace mor
