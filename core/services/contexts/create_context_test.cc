/*
 * Creates contexts through create_context and checks the returned record, its JSON, and the change
 * row and revision written beside it. The fixture supplies a usable, an archived and a deleted
 * parent and a usable and an archived folder, so that each refusal has a row to meet. The tables
 * are filled by SQL, which leaves the change log and the revisions empty at the start.
 */
#include <gtest/gtest.h>

#include "core/records/context_json.h"
#include "core/services/vault_operations.h"
#include "core/testing/vault_test.h"

namespace mor {
namespace {

using testing::must_exec;

class CreatingContexts : public testing::VaultTest {
 protected:
  void SetUp() override {
    VaultTest::SetUp();
    must_exec(db(), R"(
      INSERT INTO folders(id, name, created_at, updated_at) VALUES ('f1', 'Work', 1, 1);
      INSERT INTO folders(id, name, created_at, updated_at, archived_at) VALUES ('f-old', 'Old', 1, 1, 2);
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('c1', 'Plan', 1, 1, 1);
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, archived_at)
        VALUES ('c-old', 'Shelved', 1, 1, 1, 2);
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, deleted_at)
        VALUES ('c-gone', 'Gone', 1, 1, 1, 2);
    )");
  }
};

// The title loses its outer spaces while the description keeps them, and one creation leaves
// exactly one change row, one revision and one batch.
TEST_F(CreatingContexts, ANewContextIsTrimmedStampedAndRevised) {
  auto made = create_context(vault_, NewContext{"  Plan B  ", "  as typed  ", "c1", "f1"});
  ASSERT_TRUE(made) << made.error().display();
  EXPECT_EQ(made->title, "Plan B");
  EXPECT_EQ(made->description, "  as typed  ");
  EXPECT_EQ(made->parent_id, "c1");
  EXPECT_EQ(made->folder_id, "f1");
  EXPECT_EQ(made->rev, 1);
  EXPECT_EQ(made->created_at, kNow);
  EXPECT_EQ(made->updated_at, kNow);
  EXPECT_EQ(made->last_active_at, kNow);
  EXPECT_TRUE(made->origin.is_user());
  EXPECT_EQ(text("SELECT group_concat(entity_type || ' ' || op || ' ' || rev) FROM change_log"), "context put 1");
  // The revision's data leaves out folder_id, although the context has a folder, and has no key
  // for the unset finish.
  EXPECT_EQ(text("SELECT entity_id || ' ' || rev || ' ' || data FROM revisions"),
            made->id + R"( 1 {"current_state":"","description":"  as typed  ","next_action":"","outcome":"",)"
                       R"("parent_id":"c1","scratchpad":"","title":"Plan B"})");
  EXPECT_EQ(batches_.size(), 1u);
}

// Compares the whole text, so key order counts as well. Made by the assistant, whose kind and
// identity appear under origin.
TEST_F(CreatingContexts, TheJsonHasSixteenKeysWithNullsForWhatIsAbsent) {
  auto made = create_context(assistant(), NewContext{"Solo"});
  ASSERT_TRUE(made) << made.error().display();
  EXPECT_EQ(made->description, "");
  EXPECT_EQ(serialize_context(*made).dump(),
            R"({"id":")" + made->id +
                R"(","parent_id":null,"title":"Solo","description":"","finished":null,"current_state":"",)"
                R"("next_action":"","scratchpad":"","outcome":"","last_active_at":50000,"created_at":50000,)"
                R"("updated_at":50000,"rev":1,"folder_id":null,"archived_at":null,)"
                R"("origin":{"kind":"assistant","identity":"Quillmate"}})");
}

// Each case breaks one rule: blank title, archived parent, deleted parent, archived folder,
// unknown folder. The archived parent comes with a usable folder, so the refusal can only be the
// parent's.
TEST_F(CreatingContexts, RefusalsWriteNothing) {
  struct Case {
    NewContext input;
    ErrorKind kind;
    std::string text;
  };
  const Case cases[] = {
      {{" \t "}, ErrorKind::Invalid, "a context needs a title"},
      {{"x", std::nullopt, "c-old", "f1"}, ErrorKind::Invalid, "this context is in the Archive. Restore it first"},
      {{"x", std::nullopt, "c-gone"}, ErrorKind::NotFound, "context c-gone"},
      {{"x", std::nullopt, std::nullopt, "f-old"}, ErrorKind::Invalid, "\u201cOld\u201d is in the Archive. Restore it first"},
      {{"x", std::nullopt, std::nullopt, "f-none"}, ErrorKind::NotFound, "folder f-none"},
  };
  for (const auto& c : cases) {
    auto refused = create_context(vault_, c.input);
    ASSERT_FALSE(refused) << c.text;
    EXPECT_EQ(refused.error().kind(), c.kind);
    EXPECT_EQ(refused.error().text(), c.text);
  }
  // The three contexts are the fixture's own rows.
  EXPECT_EQ(count("SELECT count(*) FROM contexts"), 3);
  EXPECT_EQ(count("SELECT count(*) FROM change_log"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM revisions"), 0);
  EXPECT_TRUE(batches_.empty());
}

}  // namespace
}  // namespace mor
