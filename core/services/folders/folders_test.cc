#include <gtest/gtest.h>

#include "core/base/text.h"
#include "core/records/context_json.h"
#include "core/services/folders/folder_operations.h"
#include "core/services/folders/folder_rules.h"
#include "core/testing/vault_test.h"

namespace mor {
namespace {

using testing::must_exec;

TEST(FolderName, TrimsAndRefusesWhatCannotBeAName) {
  struct Case {
    std::string name;
    std::string result;  // the stored name, or the refusal
  };
  std::string hundred_astral;
  for (int i = 0; i < 100; ++i) hundred_astral += "\U0001F4C1";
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
  EXPECT_EQ(folder->id[14], '7');
  EXPECT_EQ(text("SELECT name || '|' || rev FROM folders"), "Work|1");
  EXPECT_EQ(text("SELECT entity_type || ' ' || entity_id || ' ' || op || ' ' || rev FROM change_log"),
            "folder " + folder->id + " put 1");
  ASSERT_EQ(batches_.size(), 1u);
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
  const Case cases[] = {{"work", "Work"}, {"\u00e4rger", "\u00c4rger"}, {"\u03a3\u03bf\u03c6\u03af\u03b1", "\u03c3\u03bf\u03c6\u03af\u03b1"}};
  for (const auto& c : cases) {
    auto parent = create("Parent of " + c.existing);
    ASSERT_TRUE(create(c.existing, parent->id));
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
  EXPECT_EQ(count("SELECT count(*) FROM folders"), 2);
}

TEST_F(CreatingFolders, TheNameRuleComesBeforeTheTree) {
  auto refused = create(" ", "nothing");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "a folder needs a name");
}

// One tree for every rule: each case starts from it afresh.
//   One > Two > Three;  One > notes;  Notes;  work;  Ärger;  Projects (archived)
//   Branch > Leaf;  Tall > Low (archived);  Empty;  Holder > H1, H2 + a context;  Keeper + an archived context
class FolderRules : public testing::VaultTest {
 protected:
  void seed() {
    must_exec(db(), R"(
      DELETE FROM contexts; DELETE FROM folders; DELETE FROM change_log;
      INSERT INTO folders(id, parent_id, name, created_at, updated_at, archived_at) VALUES
        ('one', NULL, 'One', 1, 1, NULL), ('two', 'one', 'Two', 1, 1, NULL), ('three', 'two', 'Three', 1, 1, NULL),
        ('notes', 'one', 'notes', 1, 1, NULL), ('big-notes', NULL, 'Notes', 1, 1, NULL),
        ('work', NULL, 'work', 1, 1, NULL), ('arger', NULL, 'Ärger', 1, 1, NULL),
        ('shelf', NULL, 'Projects', 1, 1, 5), ('branch', NULL, 'Branch', 1, 1, NULL),
        ('leaf', 'branch', 'Leaf', 1, 1, NULL), ('tall', NULL, 'Tall', 1, 1, NULL),
        ('low', 'tall', 'Low', 1, 1, 5), ('empty', NULL, 'Empty', 1, 1, NULL), ('holder', NULL, 'Holder', 1, 1, NULL),
        ('h1', 'holder', 'H1', 1, 1, NULL), ('h2', 'holder', 'H2', 1, 1, NULL), ('keeper', NULL, 'Keeper', 1, 1, NULL);
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, folder_id, archived_at) VALUES
        ('held', 'Held', 1, 1, 1, 'holder', NULL), ('kept', 'Kept', 1, 1, 1, 'keeper', 5);
    )");
  }
  // The folder as "parent/name rev", or the refusal's text.
  std::string run(const std::string& op, const std::string& id, const std::optional<std::string>& arg) {
    Result<Folder> done = fail(CoreError::invalid("unknown operation " + op));
    if (op == "create") done = create_folder(vault_, NewFolder{id, arg});
    if (op == "rename") done = rename_folder(vault_, id, *arg);
    if (op == "move") done = move_folder(vault_, id, arg);
    if (op == "delete") {
      auto deleted = delete_folder(vault_, id);
      if (!deleted) return deleted.error().text();
      return text("SELECT 'deleted ' || rev FROM folders WHERE id = '" + id + "' AND deleted_at = " +
                  std::to_string(kNow));
    }
    if (!done) return done.error().text();
    return text("SELECT ifnull(parent_id, '-') || '/' || name || ' ' || rev FROM folders WHERE id = '" + done->id + "'");
  }
};

TEST_F(FolderRules, EachOperationChecksInOrderAndRefusesWithoutWriting) {
  const std::string q = "“", p = "”";
  const std::string held = ". Move them out, or archive the folder instead. Nothing is deleted along with a folder";
  std::string hundred, hundred_one;
  for (int i = 0; i < 100; ++i) hundred += "é";
  hundred_one = hundred + "e";
  std::string astral;
  for (int i = 0; i < 100; ++i) astral += "𝄞";
  struct Case {
    std::string op, id;
    std::optional<std::string> arg;
    std::string result;  // "parent/name rev", "deleted rev", or the refusal
    int64_t changes;     // change-log rows written
  };
  const Case cases[] = {
      {"create", "  Fresh  ", std::nullopt, "-/Fresh 1", 1},
      {"create", hundred, std::nullopt, "-/" + hundred + " 1", 1},
      {"create", astral, std::nullopt, "-/" + astral + " 1", 1},
      {"create", hundred_one, std::nullopt, "a folder name can be at most 100 characters", 0},
      {"create", "bell", std::nullopt, "a folder name cannot contain line breaks or control characters", 0},
      {"create", "ärger", std::nullopt, "there is already a folder called " + q + "ärger" + p + " here", 0},
      {"create", "WORK", std::nullopt, "there is already a folder called " + q + "WORK" + p + " here", 0},
      {"create", "projects", std::nullopt, "-/projects 1", 1},  // the archived Projects does not count
      {"create", "Deep", "three", "folders can be nested up to 3 levels deep", 0},
      {"create", "Deep", "two", "two/Deep 1", 1},
      {"create", "Deep", "shelf", q + "Projects" + p + " is in the Archive. Restore it first", 0},
      {"rename", "work", "Work", "-/Work 2", 1},
      {"rename", "work", " work ", "-/work 1", 0},
      {"rename", "work", "one", "there is already a folder called " + q + "one" + p + " here", 0},
      {"rename", "work", "	", "a folder needs a name", 0},
      {"rename", "shelf", "Shelf", q + "Projects" + p + " is in the Archive. Restore it first", 0},
      {"rename", "nothing", "X", "folder nothing", 0},
      {"move", "branch", "two", "folders can be nested up to 3 levels deep", 0},  // 2 + 1 + 1
      {"move", "branch", "one", "one/Branch 2", 1},
      {"move", "work", "two", "two/work 2", 1},
      {"move", "tall", "two", "folders can be nested up to 3 levels deep", 0},  // its archived Low counts
      {"move", "tall", "one", "one/Tall 2", 1},
      {"move", "one", "three", "a folder cannot be moved inside itself or one of its own folders", 0},
      {"move", "one", "one", "a folder cannot be moved inside itself or one of its own folders", 0},
      {"move", "big-notes", "one", "there is already a folder called " + q + "Notes" + p + " there", 0},
      {"move", "two", "one", "one/Two 1", 0},
      {"move", "work", std::nullopt, "-/work 1", 0},
      {"move", "one", std::nullopt, "-/One 1", 0},
      {"move", "work", "shelf", q + "Projects" + p + " is in the Archive. Restore it first", 0},
      {"move", "work", "nothing", "folder nothing", 0},
      {"move", "two", std::nullopt, "-/Two 2", 1},
      {"delete", "empty", std::nullopt, "deleted 2", 1},
      {"delete", "holder", std::nullopt, "this folder still holds 2 folders and 1 context" + held, 0},
      {"delete", "keeper", std::nullopt, "this folder still holds 1 archived context" + held, 0},
      {"delete", "one", std::nullopt, "this folder still holds 2 folders" + held, 0},
      {"delete", "shelf", std::nullopt, q + "Projects" + p + " is in the Archive. Restore it first", 0},
  };
  for (const auto& c : cases) {
    seed();
    const std::string before = text("SELECT group_concat(id || parent_id || name || rev || updated_at) FROM folders");
    EXPECT_EQ(run(c.op, c.id, c.arg), c.result) << c.op << " " << c.id;
    EXPECT_EQ(count("SELECT count(*) FROM change_log"), c.changes) << c.op << " " << c.id;
    if (c.changes == 0) {
      EXPECT_EQ(text("SELECT group_concat(id || parent_id || name || rev || updated_at) FROM folders"), before);
    }
  }
}

TEST_F(FolderRules, ContextsAreFiledOnlyOutsideTheArchive) {
  seed();
  struct Case {
    std::string context;
    std::optional<std::string> folder;
    std::string result;  // the folder it is in afterwards, or the refusal
    int64_t changes;
  };
  const Case cases[] = {
      {"held", "work", "work", 1},
      {"held", "work", "work", 0},
      {"held", std::nullopt, "-", 1},
      {"held", "shelf", "“Projects” is in the Archive. Restore it first", 0},
      {"held", "nothing", "folder nothing", 0},
      {"kept", "work", "this context is in the Archive. Restore it first", 0},
      {"nobody", "work", "context nobody", 0},
  };
  int64_t changes = 0;
  for (const auto& c : cases) {
    auto filed = set_context_folder(vault_, c.context, c.folder);
    EXPECT_EQ(filed ? filed->folder_id.value_or("-") : filed.error().text(), c.result) << c.result;
    changes += c.changes;
    EXPECT_EQ(count("SELECT count(*) FROM change_log"), changes) << c.result;
  }
  EXPECT_EQ(text("SELECT rev || ' ' || last_active_at FROM contexts WHERE id = 'held'"), "3 1");
  EXPECT_EQ(count("SELECT count(*) FROM revisions"), 0);
}

TEST_F(FolderRules, SubtreesListLevelByLevelInLowerCasedOrderAndEndOnLoops) {
  FolderTree tree{
      {"top", {std::nullopt, "Top", false, 1}},   {"b", {"top", "beta", false, 1}},
      {"a", {"top", "Alpha", true, 1}},           {"g", {"top", "gamma", false, 1}},
      {"a1", {"a", "zulu", false, 1}},            {"b1", {"b", "Yak", false, 1}},
      {"b2", {"b", "Äpfel", false, 1}},      {"loop-a", {"loop-b", "A", false, 1}},
      {"loop-b", {"loop-a", "B", false, 1}},
  };
  EXPECT_EQ(folder_subtree(tree, "top"), (std::vector<std::string>{"top", "a", "b", "g", "a1", "b1", "b2"}));
  EXPECT_EQ(folder_subtree(tree, "loop-a"), (std::vector<std::string>{"loop-a", "loop-b"}));
  EXPECT_EQ(folder_subtree_height(tree, "top"), 2);
  EXPECT_EQ(folder_subtree_height(tree, "g"), 0);
  EXPECT_EQ(folder_subtree_height(tree, "loop-a"), 65);  // bounded, not endless
  EXPECT_EQ(folder_name_base("Work (2)"), "Work");
  EXPECT_EQ(folder_name_base("Work (x)"), "Work (x)");
  EXPECT_EQ(folder_name_base(" (2)"), " (2)");
  EXPECT_EQ(folder_name_base("Work(2)"), "Work(2)");
  EXPECT_EQ(free_folder_name(tree, "top", "Beta", std::nullopt), "Beta (2)");
}

}  // namespace
}  // namespace mor
