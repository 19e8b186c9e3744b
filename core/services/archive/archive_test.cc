/*
 * Tests archiving, restoring, listing and deleting from the Archive against a test vault. Each
 * test inserts rows by SQL, calls the public operations and then checks both the returned value
 * and the stored rows, often with the change log. The fixture's clock gives kNow, 50000, as the
 * write time, so small numbers such as 7 or 9 mark rows archived earlier. Many cases run in
 * sequence on one vault, and later ones depend on what earlier ones changed.
 */
#include <gtest/gtest.h>

#include "core/services/archive/archive_operations.h"
#include "core/services/archive/load_archive.h"
#include "core/testing/vault_test.h"

namespace mor {
namespace {

using testing::must_exec;

// The helpers flatten a row or a result into one string, so a table of cases can hold successes
// and errors side by side.
class Archive : public testing::VaultTest {
 protected:
  // NULL is shown as the word live, so one string comparison tells an unarchived row from an
  // archived one and gives its time.
  std::string archived_at(const std::string& table, const std::string& id) {
    return text("SELECT ifnull(CAST(archived_at AS TEXT), 'live') FROM " + table + " WHERE id = '" + id + "'");
  }
  // Gives "parent/name state", with a dash for a folder at the top level: "p/Back live", or
  // "-/Boxed 9" for one archived at 9.
  std::string folder(const std::string& id) {
    return text("SELECT ifnull(parent_id, '-') || '/' || name || ' ' || ifnull(CAST(archived_at AS TEXT), 'live') FROM folders "
                "WHERE id = '" +
                id + "'");
  }
  // A success becomes its JSON and a failure its error text.
  static std::string outcome(const Result<RestoreOutcome>& r) {
    return r ? serialize_restore_outcome(*r).dump() : r.error().text();
  }
};

// F > S1, S2; two contexts in F, two in S1, one in S2.
TEST_F(Archive, AFolderBranchIsArchivedAtOneTimeOnce) {
  must_exec(db(), R"(
    INSERT INTO folders(id, parent_id, name, created_at, updated_at) VALUES
      ('f', NULL, 'F', 1, 1), ('s1', 'f', 'S1', 1, 1), ('s2', 'f', 'S2', 1, 1), ('elsewhere', NULL, 'E', 1, 1);
    INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, folder_id) VALUES
      ('c1', 'One', 1, 1, 1, 'f'), ('c2', 'Two', 1, 1, 1, 'f'), ('c3', 'Three', 1, 1, 1, 's1'),
      ('c4', 'Four', 1, 1, 1, 's1'), ('c5', 'Five', 1, 1, 1, 's2'), ('out', 'Out', 1, 1, 1, 'elsewhere');
  )");
  auto counts = archive_folder(vault_, "f");
  ASSERT_TRUE(counts) << counts.error().display();
  EXPECT_EQ(serialize_archive_counts(*counts).dump(), R"({"folders":3,"contexts":5})");
  // Three folders and five contexts share the single time 50000, which makes 8.
  EXPECT_EQ(count("SELECT count(*) FROM folders WHERE archived_at = 50000") +
                count("SELECT count(*) FROM contexts WHERE archived_at = 50000"),
            8);
  // The context in the unrelated folder must not be touched.
  EXPECT_EQ(archived_at("contexts", "out"), "live");
  // Folders first, parents before children, then the contexts; no revisions, activity unchanged.
  EXPECT_EQ(text("SELECT group_concat(entity_type, ' ') FROM (SELECT * FROM change_log ORDER BY seq)"),
            "folder folder folder context context context context context");
  EXPECT_EQ(text("SELECT entity_id FROM change_log ORDER BY seq LIMIT 1"), "f");
  EXPECT_EQ(count("SELECT count(*) FROM revisions"), 0);
  // All six contexts have a folder, and the five archived ones went from rev 1 to 2. The one
  // outside the branch keeps rev 1, hence 6 - 1.
  EXPECT_EQ(count("SELECT count(*) FROM contexts WHERE last_active_at = 1 AND rev = 2 AND folder_id IS NOT NULL"), 6 - 1);

  // Moving the clock on makes the second call a distinct write time. It must count zeros and leave
  // the change log at its 8 rows.
  vault_.shared->clock_override = kNow + 1;
  auto again = archive_folder(vault_, "f");
  ASSERT_TRUE(again);
  EXPECT_EQ(serialize_archive_counts(*again).dump(), R"({"folders":0,"contexts":0})");
  EXPECT_EQ(count("SELECT count(*) FROM change_log"), 8);
  EXPECT_EQ(archive_folder(vault_, "nothing").error().text(), "folder nothing");
}

// Folder s and the contexts old and lone already carry the time 7, so only f and live are left to
// archive: one folder and one context. The earlier time must survive, as the check on old shows.
TEST_F(Archive, ABranchWithPartsArchivedEarlierCountsOnlyWhatItArchives) {
  must_exec(db(), R"(
    INSERT INTO folders(id, parent_id, name, created_at, updated_at, archived_at) VALUES
      ('f', NULL, 'F', 1, 1, NULL), ('s', 'f', 'S', 1, 1, 7);
    INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, folder_id, archived_at) VALUES
      ('old', 'Old', 1, 1, 1, 's', 7), ('lone', 'Lone', 1, 1, 1, 'f', 7), ('live', 'Live', 1, 1, 1, 'f', NULL);
  )");
  auto counts = archive_folder(vault_, "f");
  ASSERT_TRUE(counts) << counts.error().display();
  EXPECT_EQ(serialize_archive_counts(*counts).dump(), R"({"folders":1,"contexts":1})");
  EXPECT_EQ(archived_at("contexts", "old"), "7");
  EXPECT_EQ(archived_at("contexts", "live"), "50000");
}

TEST_F(Archive, AContextIsArchivedOnceAndComesBackWhereItCan) {
  // The folder named gone is tombstoned only after its context has been inserted, which leaves
  // in-gone archived with a folder_id that points to a deleted folder.
  must_exec(db(), R"(
    INSERT INTO folders(id, parent_id, name, created_at, updated_at, archived_at) VALUES
      ('live', NULL, 'Live', 1, 1, NULL), ('gone', NULL, 'Gone', 1, 1, NULL), ('shelved', NULL, 'Shelved', 1, 1, 4);
    INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, folder_id, archived_at) VALUES
      ('in-live', 'A', 1, 1, 1, 'live', 5), ('in-gone', 'B', 1, 1, 1, 'gone', 5),
      ('in-shelved', 'C', 1, 1, 1, 'shelved', 5), ('top', 'D', 1, 1, 1, NULL, 5), ('worked', 'E', 1, 1, 1, NULL, NULL);
    UPDATE folders SET deleted_at = 3 WHERE id = 'gone';
  )");
  auto archived = archive_context(vault_, "worked");
  ASSERT_TRUE(archived) << archived.error().display();
  EXPECT_EQ(archived->archived_at, kNow);
  EXPECT_EQ(archived->rev, 2);
  // With a later clock, a repeated archive that wrote again would show kNow + 1 and a second
  // change record. The context keeps kNow and the log keeps its one row.
  vault_.shared->clock_override = kNow + 1;
  auto twice = archive_context(vault_, "worked");
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->archived_at, kNow);
  EXPECT_EQ(count("SELECT count(*) FROM change_log"), 1);

  struct Case {
    std::string id;
    std::string outcome;
    std::string folder;  // afterwards
  };
  // The order matters: top is restored by its first case, so the second one is refused. That first
  // case reports at_top_level false because the context had no folder to lose, while in-gone and
  // in-shelved lose theirs and report true.
  const Case cases[] = {
      {"in-live", R"({"folders":0,"contexts":1,"at_top_level":false,"renamed_to":null})", "live"},
      {"in-gone", R"({"folders":0,"contexts":1,"at_top_level":true,"renamed_to":null})", "-"},
      {"in-shelved", R"({"folders":0,"contexts":1,"at_top_level":true,"renamed_to":null})", "-"},
      {"top", R"({"folders":0,"contexts":1,"at_top_level":false,"renamed_to":null})", "-"},
      {"top", "this context is not in the Archive", "-"},
      {"nobody", "context nobody", "(no row)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(restore_context(vault_, c.id)), c.outcome) << c.id;
    // The query also requires archived_at to be NULL, so a matching folder proves that the context
    // is live again. An id that does not exist yields "(no row)".
    EXPECT_EQ(text("SELECT ifnull(folder_id, '-') FROM contexts WHERE id = '" + c.id + "' AND archived_at IS NULL"),
              c.folder)
        << c.id;
  }
  // Restoring a context out of an archived folder must not restore the folder.
  EXPECT_EQ(archived_at("folders", "shelved"), "4");
}

TEST_F(Archive, AFolderComesBackUnderItsParentOrAtTheTopWithAFreeName) {
  // The levels count from the top: p is 1, q is 2, and r or deep under q is 3. The names work and
  // Work differ only in case, to show that such names collide.
  must_exec(db(), R"(
    INSERT INTO folders(id, parent_id, name, created_at, updated_at, archived_at) VALUES
      ('p', NULL, 'P', 1, 1, NULL), ('q', 'p', 'Q', 1, 1, NULL), ('r', 'q', 'R', 1, 1, NULL),
      ('live-work', NULL, 'work', 1, 1, NULL), ('w', NULL, 'Work', 1, 1, 9), ('w2', NULL, 'Work (2)', 1, 1, 9),
      ('back', 'p', 'Back', 1, 1, 9),
      ('deep', 'q', 'Deep', 1, 1, 9), ('deeper', 'deep', 'Deeper', 1, 1, 9),
      ('arch-parent', NULL, 'Boxed', 1, 1, 9), ('arch-child', 'arch-parent', 'Inner', 1, 1, 9),
      ('twins', NULL, 'Twins', 1, 1, 9), ('t1', 'twins', 'Same', 1, 1, 9), ('t2', 'twins', 'Same', 1, 1, 9);
    INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, folder_id, archived_at) VALUES
      ('in-deeper', 'X', 1, 1, 1, 'deeper', 9), ('in-t1', 'Y', 1, 1, 1, 't1', 3);
  )");
  struct Case {
    std::string id;
    std::string outcome;
    std::string folder;  // "parent/name state" afterwards
  };
  // The cases build on each other. Restoring w meets the live work and takes "Work (2)", which is
  // free since w2 is still archived; w2 then finds its own name taken and becomes "Work (3)", not
  // "Work (2) (2)". Those two expectations use the raw string delimiter j because the name ends in
  // a parenthesis followed by a quote, which would close a plain raw string.
  const Case cases[] = {
      {"w", R"j({"folders":1,"contexts":0,"at_top_level":false,"renamed_to":"Work (2)"})j", "-/Work (2) live"},
      {"w2", R"j({"folders":1,"contexts":0,"at_top_level":false,"renamed_to":"Work (3)"})j", "-/Work (3) live"},
      {"back", R"({"folders":1,"contexts":0,"at_top_level":false,"renamed_to":null})", "p/Back live"},
      // Under Q (level 2) its one level beneath would make a fourth.
      {"deep", R"({"folders":2,"contexts":1,"at_top_level":true,"renamed_to":null})", "-/Deep live"},
      {"arch-child", R"({"folders":1,"contexts":0,"at_top_level":true,"renamed_to":null})", "-/Inner live"},
      {"twins", R"({"folders":3,"contexts":1,"at_top_level":false,"renamed_to":null})", "-/Twins live"},
      {"twins", "this folder is not in the Archive", "-/Twins live"},
      {"nothing", "folder nothing", "(no row)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(restore_folder(vault_, c.id)), c.outcome) << c.id;
    EXPECT_EQ(folder(c.id), c.folder) << c.id;
  }
  // The inner folder stays under deep when deep itself moves to the top level.
  EXPECT_EQ(folder("deeper"), "deep/Deeper live");
  // Restoring only the child leaves its archived parent as it was, which is why the child had to
  // go to the top level.
  EXPECT_EQ(archived_at("folders", "arch-parent"), "9");
  // Both children of twins were called Same, so the second one restored needs a new name. The
  // outcome still says renamed_to null, as that reports only the restored folder's own name.
  EXPECT_EQ(text("SELECT group_concat(name, ',') FROM (SELECT name FROM folders WHERE parent_id = 'twins' ORDER BY name)"),
            "Same,Same (2)");
  // The two are in-deeper and in-t1. The latter was archived at 3, not at its folder's 9, and
  // still comes back with the branch.
  EXPECT_EQ(count("SELECT count(*) FROM contexts WHERE archived_at IS NULL"), 2);
}

TEST_F(Archive, TheListingShowsAllThreeKindsInTheirOrders) {
  // An empty Archive must still list all three kinds, as empty arrays.
  auto empty = load_archive(vault_);
  ASSERT_TRUE(empty) << empty.error().display();
  EXPECT_EQ(serialize_archive_listing(*empty).dump(), R"({"folders":[],"contexts":[],"captures":[]})");

  must_exec(db(), R"(
    INSERT INTO folders(id, parent_id, name, created_at, updated_at) VALUES ('box', NULL, 'box', 1, 1);
    INSERT INTO folders(id, parent_id, name, created_at, updated_at, archived_at) VALUES
      ('old', NULL, 'Attic', 1, 1, 3);
    INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, folder_id) VALUES
      ('beta', 'Beta', 9, 1, 1, 'box'), ('alpha', 'alpha', 1, 1, 1, 'box');
    INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, archived_at) VALUES
      ('newest', 'Zed', 1, 1, 1, 60000), ('older', 'Aaa', 1, 1, 1, 10);
    INSERT INTO captures(id, raw_text, created_at, updated_at, triage_state, triaged_at) VALUES
      ('k1', 'first', 1, 1, 'dismissed', 5), ('k2', 'second', 1, 1, 'dismissed', 8), ('k3', 'open', 1, 1, 'inbox', NULL);
  )");
  // Archiving through the operation gives alpha and beta the same time, 50000, which falls between
  // newest at 60000 and older at 10.
  ASSERT_TRUE(archive_folder(vault_, "box"));
  auto listing = load_archive(vault_);
  ASSERT_TRUE(listing) << listing.error().display();
  std::vector<std::string> folders, contexts, captures;
  for (const auto& f : listing->folders) folders.push_back(f.id);
  for (const auto& s : listing->contexts) contexts.push_back(s.id);
  for (const auto& k : listing->captures) captures.push_back(k.capture.id);
  EXPECT_EQ(folders, (std::vector<std::string>{"old", "box"}));
  // Latest archived first. At the tie on 50000 alpha comes before Beta, which a case-sensitive
  // sort by title would reverse, and although beta was inserted first and active later.
  EXPECT_EQ(contexts, (std::vector<std::string>{"newest", "alpha", "beta", "older"}));
  // Dismissed captures come latest first by triaged_at, 8 before 5. The one still in the inbox is
  // left out.
  EXPECT_EQ(captures, (std::vector<std::string>{"k2", "k1"}));
  OrderedJson json = serialize_archive_listing(*listing);
  EXPECT_EQ(json["captures"][0]["capture"]["id"], "k2");
  EXPECT_EQ(json["captures"][0]["parent_text"], nullptr);
  // Index 1 is alpha, which got its time from archiving the folder box.
  EXPECT_EQ(json["contexts"][1]["archived_at"], kNow);
}

// A (archived) > B (archived) holding C and E; D in A is E's parent.
class DeletingFromTheArchive : public Archive {
 protected:
  // The base SetUp runs first, as the inserts need its database. Folders a and b start at revs 2
  // and 4, so a wrongly numbered change record shows up, and E sits in a deeper folder than its
  // parent D, so deleting in plain folder order would meet the parent first.
  void SetUp() override {
    Archive::SetUp();
    must_exec(db(), R"(
      INSERT INTO folders(id, parent_id, name, created_at, updated_at, archived_at, rev) VALUES
        ('a', NULL, 'A', 1, 1, 9, 2), ('b', 'a', 'B', 1, 1, 9, 4), ('live', NULL, 'Live', 1, 1, NULL, 1),
        ('empty', NULL, 'Empty', 1, 1, 9, 1), ('empty-sub', 'empty', 'Sub', 1, 1, 9, 1);
      INSERT INTO contexts(id, parent_id, title, last_active_at, created_at, updated_at, folder_id, archived_at) VALUES
        ('d', NULL, 'D', 1, 1, 1, 'a', 9), ('c', NULL, 'C', 1, 1, 1, 'b', 9), ('e', 'd', 'E', 1, 1, 1, 'b', 9),
        ('shelved', NULL, 'Shelved', 1, 1, 1, NULL, 9), ('kid', 'shelved', 'Kid', 1, 1, 1, NULL, 9),
        ('working', NULL, 'Working', 1, 1, 1, NULL, NULL);
      INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) VALUES ('t', 'c', 'thought', 'x', 1, 1);
    )");
  }
  // Gives the JSON of the counts, or the error text, for comparison with one expected string.
  static std::string counts(const Result<ArchiveCounts>& r) {
    return r ? serialize_archive_counts(*r).dump() : r.error().text();
  }
};

TEST_F(DeletingFromTheArchive, AFolderGoesWithItsBranchSubContextsFirst) {
  EXPECT_EQ(counts(delete_archived_folder(vault_, "a")), R"({"folders":2,"contexts":3})");
  // E must be logged before its parent D. If D is reached while E is live, it is held back and
  // deleted in the next pass.
  EXPECT_LT(count("SELECT seq FROM change_log WHERE entity_id = 'e'"), count("SELECT seq FROM change_log WHERE entity_id = 'd'"));
  // Each folder's record carries its own rev plus one: 2 becomes 3 for a, and 4 becomes 5 for b.
  EXPECT_EQ(text("SELECT group_concat(entity_type || ' ' || entity_id || ' ' || rev, ', ') FROM "
                 "(SELECT * FROM change_log WHERE entity_type = 'folder' ORDER BY seq)"),
            "folder a 3, folder b 5");
  EXPECT_EQ(count("SELECT count(*) FROM contexts WHERE deleted_at = 50000"), 3);
  // The entry belongs to C and gets a tombstone along with it.
  EXPECT_EQ(count("SELECT count(*) FROM entries WHERE deleted_at = 50000"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM folders WHERE deleted_at = 50000"), 2);
  // Two folders and three contexts still make a single batch.
  ASSERT_EQ(batches_.size(), 1u);
  // Once tombstoned, the folder is reported as not found, not as already deleted.
  EXPECT_EQ(counts(delete_archived_folder(vault_, "a")), "folder a");
  // A branch without contexts skips the passes altogether and still deletes both folders.
  EXPECT_EQ(counts(delete_archived_folder(vault_, "empty")), R"({"folders":2,"contexts":0})");
}

TEST_F(DeletingFromTheArchive, ASubContextOutsideTheBranchStopsTheWholeDeletion) {
  // E is now outside the branch but still a live child of D. C can be deleted in the first pass
  // while D is held back; the next pass holds only D, deletes nothing and fails.
  must_exec(db(), "UPDATE contexts SET folder_id = NULL WHERE id = 'e'");
  EXPECT_EQ(counts(delete_archived_folder(vault_, "a")),
            "a context in this folder has sub-contexts somewhere else. Move or delete those first");
  // The sum is 0 only if each of the three counts is 0, so C's deletion from the first pass must
  // have been rolled back with the rest.
  EXPECT_EQ(count("SELECT count(*) FROM contexts WHERE deleted_at IS NOT NULL") +
                count("SELECT count(*) FROM folders WHERE deleted_at IS NOT NULL") +
                count("SELECT count(*) FROM change_log"),
            0);
  EXPECT_TRUE(batches_.empty());
}

TEST_F(DeletingFromTheArchive, OnlyWhatIsInTheArchiveIsDeletedFromIt) {
  struct Case {
    Result<ArchiveCounts> result;
    std::string text;
  };
  // All four deletions run while this array is being built, before the first expectation. The
  // context shelved is refused because kid, though archived too, still counts as a live
  // sub-context.
  const Case cases[] = {
      {delete_archived_folder(vault_, "live"), "only a folder in the Archive can be deleted from it"},
      {delete_archived_context(vault_, "working"), "only a context in the Archive can be deleted from it"},
      {delete_archived_context(vault_, "shelved"), "move or delete its sub-contexts first"},
      {delete_archived_context(vault_, "nobody"), "context nobody"},
  };
  for (const auto& c : cases) EXPECT_EQ(counts(c.result), c.text);
  EXPECT_EQ(count("SELECT count(*) FROM change_log"), 0);
  // With kid gone, the same deletion of shelved that was refused above goes through.
  EXPECT_EQ(counts(delete_archived_context(vault_, "kid")), R"({"folders":0,"contexts":1})");
  EXPECT_EQ(counts(delete_archived_context(vault_, "shelved")), R"({"folders":0,"contexts":1})");
}

}  // namespace
}  // namespace mor
