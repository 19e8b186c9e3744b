/*
 * Checks three reads against rows written straight into the test vault by SQL: context summaries
 * picked by id, the folder list and the Inbox count. Rows that belong in the answer stand beside
 * archived, deleted, filed or looping ones, and the cases compare the ids in order or the count.
 * Each result is asserted before it is read, so a failed statement shows its own error.
 */
#include <gtest/gtest.h>

#include "core/services/contexts/context_lists.h"
#include "core/services/folders/folder_list.h"
#include "core/services/captures/inbox_count.h"
#include "core/testing/vault_test.h"

namespace mor {
namespace {

using testing::must_exec;

class ListReads : public testing::VaultTest {};

template <class T>
std::vector<std::string> ids_of(const std::vector<T>& rows) {
  std::vector<std::string> out;
  out.reserve(rows.size());
  for (const auto& r : rows) out.push_back(r.id);
  return out;
}

TEST_F(ListReads, SummariesOfNamedContextsLeaveOutArchivedDeletedAndUnknownIds) {
  // "shelved" and "binned" have the latest activity, 40 and 50, so either would head the list if
  // its filter were lost.
  must_exec(db(), R"(
    INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, archived_at, deleted_at) VALUES
      ('old', 'Old', 10, 1, 1, NULL, NULL), ('new', 'New', 30, 1, 1, NULL, NULL),
      ('tie', 'Tie', 30, 1, 1, NULL, NULL), ('shelved', 'Shelved', 40, 1, 1, 5, NULL),
      ('binned', 'Binned', 50, 1, 1, NULL, 5);
  )");
  auto none = context_summaries_of(vault_, {});
  ASSERT_TRUE(none) << none.error().display();
  EXPECT_TRUE(none->empty());

  auto some = context_summaries_of(vault_, {"old", "shelved", "binned", "nobody", "new", "old", "tie"});
  ASSERT_TRUE(some) << some.error().display();
  // Newest activity first; of two at the same time the later row first; a repeated id once.
  EXPECT_EQ(ids_of(*some), (std::vector<std::string>{"tie", "new", "old"}));

  // Pasted unescaped between the quotes of an array text, this one id would turn into the two ids
  // new and old, which both exist.
  auto quoted = context_summaries_of(vault_, {"new\", \"old"});
  ASSERT_TRUE(quoted) << quoted.error().display();
  EXPECT_TRUE(quoted->empty());  // an id is one array element, however it is spelled
}

TEST_F(ListReads, FolderListHasLiveUnarchivedFoldersByNameWithoutCase) {
  // "aardvark" and "Aaron" sort ahead of the other names, so an archived or deleted folder let
  // through would come first.
  must_exec(db(), R"(
    INSERT INTO folders(id, parent_id, name, created_at, updated_at) VALUES
      ('b', NULL, 'beta', 1, 2), ('a', NULL, 'Alpha', 1, 2), ('under', 'b', 'ALPHA', 3, 4),
      ('shelf', NULL, 'aardvark', 1, 1), ('bin', NULL, 'Aaron', 1, 1);
    UPDATE folders SET archived_at = 9 WHERE id = 'shelf';
    UPDATE folders SET deleted_at = 9 WHERE id = 'bin';
  )");
  auto folders = list_folders(vault_);
  ASSERT_TRUE(folders) << folders.error().display();
  // Byte order would put ALPHA before Alpha and give under, a, b.
  EXPECT_EQ(ids_of(*folders), (std::vector<std::string>{"a", "under", "b"}));
  EXPECT_EQ((*folders)[1].parent_id, "b");
  EXPECT_EQ((*folders)[1].created_at, 3);
  EXPECT_EQ((*folders)[1].updated_at, 4);
}

// A task is top-level when it is in the Inbox and its parent is absent, put away or deleted. It
// counts once if it or a task below it is open: in the second case A is open and B has the open
// B1, while C has only done subtasks, which gives 2.
TEST_F(ListReads, InboxCountCountsTopLevelTasksWithSomethingOpen) {
  struct Case {
    const char* what;
    const char* rows;  // inserted in order, so parents come first
    int64_t count;
  };
  // Columns: id, parent_id, triage_state, done_at, deleted_at.
  const Case cases[] = {
      {"an empty Inbox", "", 0},
      {"open A, done B with an open subtask, done C with only done subtasks",
       "('A', NULL, 'inbox', NULL, NULL), ('B', NULL, 'inbox', 7, NULL), ('B1', 'B', 'inbox', NULL, NULL),"
       "('C', NULL, 'inbox', 7, NULL), ('C1', 'C', 'inbox', 7, NULL), ('C2', 'C', 'inbox', 7, NULL)",
       2},
      {"an open task two levels down counts its top task once",
       "('D', NULL, 'inbox', 7, NULL), ('D1', 'D', 'inbox', NULL, NULL), ('D2', 'D1', 'inbox', NULL, NULL)", 1},
      {"an open subtask of a task put away in the Archive is top-level",
       "('P', NULL, 'dismissed', NULL, NULL), ('P1', 'P', 'inbox', NULL, NULL), ('P2', 'P', 'inbox', NULL, NULL)",
       2},
      {"an open subtask of a deleted task is top-level",
       "('Q', NULL, 'inbox', 7, 9), ('Q1', 'Q', 'inbox', NULL, NULL)", 1},
      {"filed and deleted open tasks are not in the Inbox",
       "('F', NULL, 'filed', NULL, NULL), ('G', NULL, 'inbox', NULL, 9), ('H', NULL, 'dismissed', NULL, NULL)", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one database, so the rows of the case before have to go first.
    must_exec(db(), "DELETE FROM captures");
    // SQL has no empty VALUES list, so a case without rows skips the insert. column1 to column5
    // are the names SQLite gives the columns of VALUES.
    if (*c.rows)
      must_exec(db(), std::string("INSERT INTO captures(id, parent_id, triage_state, done_at, deleted_at, raw_text, "
                                  "created_at, updated_at) SELECT column1, column2, column3, column4, column5, "
                                  "'task', 1, 1 FROM (VALUES ") +
                          c.rows + ")");
    auto count = capture_inbox_count(vault_);
    ASSERT_TRUE(count) << count.error().display();
    EXPECT_EQ(*count, c.count);
  }
}

TEST_F(ListReads, InboxCountEndsOnALoopOfParents) {
  // Both rows exist before the updates close the loop, so each parent id names a row already
  // there.
  must_exec(db(), R"(
    INSERT INTO captures(id, raw_text, created_at, updated_at) VALUES ('x', 'x', 1, 1), ('y', 'y', 1, 1);
    UPDATE captures SET parent_id = 'y' WHERE id = 'x';
    UPDATE captures SET parent_id = 'x' WHERE id = 'y';
  )");
  auto count = capture_inbox_count(vault_);
  ASSERT_TRUE(count) << count.error().display();
  // Each climb stops after as many steps as there are rows, back where it began.
  EXPECT_EQ(*count, 2);
}

}  // namespace
}  // namespace mor
