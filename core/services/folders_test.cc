/*
 * Checks the folder rules in two layers. The name and tree rules are called directly, on plain
 * strings and on a small hand-built tree. Creation runs through create_folder on the fixture's
 * vault, and is judged by the returned Result and by SQL on the stored rows. Archived and deleted
 * folders are made by updating their rows directly, so those cases depend on no operation but
 * creation. Refusals are mostly compared by their exact text, so rewording a message fails here
 * too.
 */
#include <gtest/gtest.h>

#include "core/base/text.h"
#include "core/services/folder_rules.h"
#include "core/services/vault_operations.h"
#include "core/testing/vault_test.h"

namespace mor {
namespace {

using testing::must_exec;

TEST(FolderName, TrimsAndRefusesWhatCannotBeAName) {
  struct Case {
    std::string name;
    std::string result;  // the stored name, or the refusal
  };
  // Each of these characters is one scalar value but four UTF-8 bytes, so the 400-byte name passes
  // only while the limit counts characters.
  std::string hundred_astral;
  for (int i = 0; i < 100; ++i) hundred_astral += "\U0001F4C1";
  // The runs of 100 and 101 letters hold the limit from both sides. U+00A0 and U+3000 show that
  // trimming goes beyond ASCII blanks. The line break, the tab and U+0085 stand inside their
  // names, where trimming cannot reach them.
  const Case cases[] = {
      {"  Work \u00a0", "Work"},
      {std::string(100, 'a'), std::string(100, 'a')},
      {hundred_astral, hundred_astral},
      {std::string(101, 'a'), "a folder name can be at most 100 characters"},
      {" \t\u3000 ", "a folder needs a name"},
      {"", "a folder needs a name"},
      {"two\nlines", "a folder name cannot contain line breaks or control characters"},
      {"tab\there", "a folder name cannot contain line breaks or control characters"},
      {"c1\u0085x", "a folder name cannot contain line breaks or control characters"},
      {"del\x7f", "a folder name cannot contain line breaks or control characters"},
  };
  for (const auto& c : cases) {
    auto name = check_folder_name(c.name);
    EXPECT_EQ(name ? *name : name.error().text(), c.result) << c.name;
    if (!name) {
      EXPECT_EQ(name.error().kind(), ErrorKind::Invalid);
    }
  }
}

TEST(FolderTreeWalks, DepthCountsLevelsAndStopsOnDamagedChains) {
  // Keyed by folder id, with the parent's id first in each entry. "low" is the archived one.
  // "stray" names a parent that has no entry, and the two loop folders are each other's parent, so
  // a walk from them never meets a root.
  FolderTree tree{
      {"top", {std::nullopt, "Top", false, 1}},
      {"mid", {"top", "Mid", false, 1}},
      {"low", {"mid", "Low", true, 1}},
      {"stray", {"missing", "Stray", false, 1}},
      {"loop-a", {"loop-b", "A", false, 1}},
      {"loop-b", {"loop-a", "B", false, 1}},
  };
  EXPECT_EQ(folder_depth(tree, std::nullopt), 0);
  EXPECT_EQ(folder_depth(tree, "top"), 1);
  EXPECT_EQ(folder_depth(tree, "low"), 3);
  EXPECT_EQ(folder_depth(tree, "stray"), 2);  // the missing parent is the last level
  // Only a bound on the steps ends this walk. The result lies far above the three levels that
  // creation allows.
  EXPECT_EQ(folder_depth(tree, "loop-a"), 65);

  EXPECT_TRUE(require_live_folder(tree, "mid"));
  auto gone = require_live_folder(tree, "nope");
  EXPECT_EQ(gone.error().kind(), ErrorKind::NotFound);
  EXPECT_EQ(gone.error().text(), "folder nope");
  EXPECT_EQ(require_live_folder(tree, "low").error().text(), "\u201cLow\u201d is in the Archive. Restore it first");

  EXPECT_TRUE(folder_name_taken(tree, "top", "mID"));
  EXPECT_FALSE(folder_name_taken(tree, "top", "mid", std::string("mid")));  // itself left out
  EXPECT_FALSE(folder_name_taken(tree, "mid", "low"));                      // archived
  EXPECT_FALSE(folder_name_taken(tree, std::nullopt, "mid"));               // another parent
  EXPECT_TRUE(folder_name_taken(tree, std::nullopt, "TOP"));
}

class CreatingFolders : public testing::VaultTest {
 protected:
  // Without a second argument the folder is created at the root. The Result is handed back
  // unchecked, so a test can look at the refusal as well.
  Result<Folder> create(std::string name, std::optional<std::string> parent = std::nullopt) {
    return create_folder(vault_, NewFolder{std::move(name), std::move(parent)});
  }
};

TEST_F(CreatingFolders, ATrimmedFolderIsStoredWithItsChange) {
  auto folder = create("  Work  ");
  ASSERT_TRUE(folder) << folder.error().display();
  EXPECT_EQ(folder->name, "Work");
  EXPECT_FALSE(folder->parent_id);
  EXPECT_EQ(folder->created_at, kNow);
  EXPECT_EQ(folder->updated_at, kNow);
  // In the text form of a UUID the version digit follows 8 + 1 + 4 + 1 = 14 characters, so this
  // expects version 7.
  EXPECT_EQ(folder->id[14], '7');
  EXPECT_EQ(text("SELECT name || '|' || rev FROM folders"), "Work|1");
  EXPECT_EQ(text("SELECT entity_type || ' ' || entity_id || ' ' || op || ' ' || rev FROM change_log"),
            "folder " + folder->id + " put 1");
  ASSERT_EQ(batches_.size(), 1u);
  // The whole text is compared, so the order of the keys and the explicit nulls are held fixed as
  // well as the values.
  EXPECT_EQ(serialize_folder(*folder).dump(),
            R"({"id":")" + folder->id +
                R"(","parent_id":null,"name":"Work","created_at":50000,"updated_at":50000,"archived_at":null,)"
                R"("origin":{"kind":"user","identity":""}})");

  auto by_assistant = create_folder(assistant(), NewFolder{"Drafts", folder->id});
  ASSERT_TRUE(by_assistant) << by_assistant.error().display();
  EXPECT_EQ(by_assistant->parent_id, folder->id);
  EXPECT_EQ(by_assistant->origin, *make_actor(ActorKind::Assistant, "Quillmate"));
}

TEST_F(CreatingFolders, NestingStopsAtThreeLevels) {
  auto one = create("One");
  auto two = create("Two", one->id);
  auto three = create("Three", two->id);
  ASSERT_TRUE(three) << three.error().display();
  // The parent is already at depth 3, so its child would be at 4. The counts below show that the
  // refusal leaves neither a folder nor a change behind.
  auto four = create("Four", three->id);
  ASSERT_FALSE(four);
  EXPECT_EQ(four.error().kind(), ErrorKind::Invalid);
  EXPECT_EQ(four.error().text(), "folders can be nested up to 3 levels deep");
  EXPECT_EQ(count("SELECT count(*) FROM folders"), 3);
  EXPECT_EQ(count("SELECT count(*) FROM change_log"), 3);
}

TEST_F(CreatingFolders, NamesClashBesideEachOtherInAnyLetterCase) {
  struct Case {
    std::string existing, fresh;
  };
  // The second and third pairs differ in the case of ä and of Greek letters, which folding ASCII
  // alone would not match.
  const Case cases[] = {{"work", "Work"}, {"\u00e4rger", "\u00c4rger"}, {"\u03a3\u03bf\u03c6\u03af\u03b1", "\u03c3\u03bf\u03c6\u03af\u03b1"}};
  for (const auto& c : cases) {
    auto parent = create("Parent of " + c.existing);
    ASSERT_TRUE(create(c.existing, parent->id));
    // The added blanks must be gone before the names are compared, and the message quotes the
    // trimmed name in its new letter case.
    auto clash = create("  " + c.fresh + " ", parent->id);
    ASSERT_FALSE(clash) << c.fresh;
    EXPECT_EQ(clash.error().kind(), ErrorKind::Invalid);
    EXPECT_EQ(clash.error().text(), "there is already a folder called \u201c" + c.fresh + "\u201d here");
    EXPECT_TRUE(create(c.fresh)) << "another parent takes the name";
  }
}

TEST_F(CreatingFolders, AnArchivedSiblingDoesNotBlockTheName) {
  auto old = create("work");
  must_exec(db(), "UPDATE folders SET archived_at = 1 WHERE id = '" + old->id + "'");
  auto fresh = create("Work");
  ASSERT_TRUE(fresh) << fresh.error().display();
  EXPECT_EQ(count("SELECT count(*) FROM folders"), 2);
}

TEST_F(CreatingFolders, TheParentMustBeLiveAndOutsideTheArchive) {
  auto archived = create("Old");
  must_exec(db(), "UPDATE folders SET archived_at = 1 WHERE id = '" + archived->id + "'");
  auto deleted = create("Gone");
  must_exec(db(), "UPDATE folders SET deleted_at = 1 WHERE id = '" + deleted->id + "'");
  struct Case {
    std::string parent;
    ErrorKind kind;
    std::string text;
  };
  // An archived parent is still found and gets advice, while a deleted one is answered just like
  // an id that was never stored.
  const Case cases[] = {
      {archived->id, ErrorKind::Invalid, "\u201cOld\u201d is in the Archive. Restore it first"},
      {deleted->id, ErrorKind::NotFound, "folder " + deleted->id},
      {"nothing", ErrorKind::NotFound, "folder nothing"},
  };
  for (const auto& c : cases) {
    auto refused = create("Child", c.parent);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), c.kind);
    EXPECT_EQ(refused.error().text(), c.text);
  }
  // The query does not filter on deleted_at, so the two rows are the archived and the deleted
  // folder, and no child was added.
  EXPECT_EQ(count("SELECT count(*) FROM folders"), 2);
}

TEST_F(CreatingFolders, TheNameRuleComesBeforeTheTree) {
  // Both the name and the parent are wrong here, so the text of the error shows which check runs
  // first.
  auto refused = create(" ", "nothing");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "a folder needs a name");
}

}  // namespace
}  // namespace mor
