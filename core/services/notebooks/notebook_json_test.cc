/*
 * Compares the exact JSON text of a notebook detail and a notebook list, so a renamed, moved or
 * missing key fails. SetUp adds one deleted notebook, with notes and links in different states, to
 * the rows of NotebookTest. The tests read it through get_notebook, next_export_notebook and
 * list_notebooks, then compare the text or, for the export, the size of a body.
 */
#include <gtest/gtest.h>

#include "core/services/notebooks/notebook_json.h"
#include "core/services/notebooks/notebook_test.h"

namespace mor {
namespace {

using testing::must_exec;

class NotebookJson : public testing::NotebookTest {
 protected:
  void SetUp() override {
    // Must run first: the rows below refer to c-old, e-del and e1, which are not inserted here.
    // The long body is 'é', then 499 times 'ab', then 'a': 1 + 998 + 1 = 1,000 characters.
    NotebookTest::SetUp();
    // A deleted notebook with two live notes (one inside the other), a deleted
    // note, a thought of 1,000 characters, a deleted one and a removed link.
    must_exec(db(), R"(
      INSERT INTO entries(id, context_id, kind, body, created_at, updated_at)
        VALUES ('e-long', 'c-old', 'insight', 'é' || replace(hex(zeroblob(499)), '00', 'ab') || 'a', 15, 15);
      INSERT INTO explorations(id, title, created_at, updated_at, deleted_at, rev, destination)
        VALUES ('nb', 'Trip "north"', 100, 150, 200, 3, 'knowledge');
      INSERT INTO exploration_notes(id, exploration_id, parent_id, title, body, position, created_at, updated_at,
                                    rev, origin_kind, origin_identity) VALUES
        ('n1', 'nb', NULL, 'Route', 'Line one' || char(10) || 'Tab	end', 0, 110, 120, 2, 'user', ''),
        ('n2', 'nb', 'n1', 'Stops', '', 0, 111, 111, 1, 'assistant', 'Quillmate');
      INSERT INTO exploration_notes(id, exploration_id, title, position, created_at, updated_at, deleted_at)
        VALUES ('n-gone', 'nb', 'Gone', 1, 112, 190, 190);
      INSERT INTO exploration_thought_links(id, exploration_id, thought_id, created_at, updated_at) VALUES
        ('l1', 'nb', 'e-long', 130, 130), ('l2', 'nb', 'e-del', 131, 131);
      INSERT INTO exploration_thought_links(id, exploration_id, thought_id, created_at, updated_at, deleted_at)
        VALUES ('l3', 'nb', 'e1', 132, 132, 133);
    )");
  }
};

TEST_F(NotebookJson, ADeletedNotebooksDetailIsWrittenKeyForKey) {
  auto detail = get_notebook(vault_, "nb");
  ASSERT_TRUE(detail) << detail.error().display();
  // The expected cut is 600 characters: 'é' and 599 letters that alternate from "a", which makes
  // 601 bytes.
  const std::string long_text = "é" + [] {
    std::string s;
    for (int i = 0; i < 599; ++i) s += i % 2 ? "b" : "a";
    return s;
  }();
  // e-del comes first because that thought was created at 5 and e-long at 15, though e-long was
  // linked earlier. The note n-gone and the removed link l3 are absent.
  EXPECT_EQ(dump_compact(notebook_detail_json(*detail)),
            R"({"id":"nb","title":"Trip \"north\"","rev":3,"created_at":100,"deleted":true,"thoughts":[)"
            R"({"id":"e-del","context_id":"c1","context_title":"Plan","context_archived":false,)"
            R"("context_deleted":false,"kind":"fact","body":"Deleted thought","created_at":5,"deleted":true,)"
            R"("linked_at":131},)"
            R"({"id":"e-long","context_id":"c-old","context_title":"Shelved","context_archived":true,)"
            R"("context_deleted":false,"kind":"insight","body":")" +
                long_text +
                R"(","created_at":15,"deleted":false,"linked_at":130}],"notes":[)"
                R"({"id":"n1","exploration_id":"nb","parent_id":null,"title":"Route","body":"Line one\nTab\tend",)"
                R"("position":0,"created_at":110,"updated_at":120,"rev":2,"origin":{"kind":"user","identity":""}},)"
                R"({"id":"n2","exploration_id":"nb","parent_id":"n1","title":"Stops","body":"","position":0,)"
                R"("created_at":111,"updated_at":111,"rev":1,"origin":{"kind":"assistant","identity":"Quillmate"}}]})");
  // The thought's text is cut by characters, not bytes: the first is two bytes long.
  EXPECT_EQ(count("SELECT length(body) FROM entries WHERE id = 'e-long'"), 1000);

  // The export reads the same detail with the whole text.
  NotebookIds ids({"nb"});
  // Checked twice below: once for an error, once for a notebook being there. thoughts.at(1) is
  // e-long again, now whole at 2 + 999 = 1,001 bytes.
  auto exported = next_export_notebook(ids, db());
  ASSERT_TRUE(exported && *exported);
  EXPECT_EQ((*exported)->thoughts.at(1).body.size(), 1001u);
}

TEST_F(NotebookJson, AListItemIsWrittenKeyForKey) {
  // The list holds live notebooks only, so the deletion mark has to go. The expected updated_at of
  // 190 comes from the deleted note n-gone, newer than the notebook's own 150, and the 2 thoughts
  // include the link to the deleted e-del.
  must_exec(db(), "UPDATE explorations SET deleted_at = NULL WHERE id = 'nb'");
  auto items = list_notebooks(vault_, std::nullopt, "e-long");
  ASSERT_TRUE(items) << items.error().display();
  EXPECT_EQ(dump_compact(notebook_list_json(*items)),
            R"([{"id":"nb","title":"Trip \"north\"","notes":2,"thoughts":2,"updated_at":190,"linked":true,)"
            R"("in_knowledge":true}])");
}

}  // namespace
}  // namespace mor
