/*
 * Runs add_entry against a small seeded store and checks everything a call leaves behind: the
 * returned entry, its revision, the context row, the change log and the announcements. SetUp adds
 * the parents that the refusals need and only then takes the before_ snapshot, so a later
 * comparison with stored_rows() shows whether a refused call wrote something. The successful cases
 * cover the user and an assistant, which differ in what they do to the context's activity time.
 */
#include <gtest/gtest.h>

#include "core/services/thoughts/thought_fixture.h"
#include "core/services/thoughts/thought_operations.h"

namespace mor {
namespace {

using testing::must_exec;

class AddingThoughts : public testing::ThoughtTest {
 protected:
  void SetUp() override {
    ThoughtTest::SetUp();
    // Each row is a parent for a different outcome: 'top' is accepted, 'there' lies in c2,
    // 'binned' is deleted. 'away' still has context_id c1, so it passes the same-context rule and
    // is refused for its moved_to alone.
    must_exec(db(), R"(
      INSERT INTO entries(id, context_id, kind, body, created_at, updated_at) VALUES
        ('top', 'c1', 'question', 'which one?', 5, 5), ('there', 'c2', 'thought', 'elsewhere', 5, 5);
      INSERT INTO entries(id, context_id, kind, body, created_at, updated_at, deleted_at)
        VALUES ('binned', 'c1', 'thought', 'deleted', 5, 5, 6);
      INSERT INTO entries(id, context_id, kind, body, created_at, updated_at, moved_to, moved_at)
        VALUES ('away', 'c1', 'thought', 'moved on', 5, 5, 'c2', 6);
    )");
    // Taken after the inserts above; taken earlier, the seeded rows themselves would count as a
    // difference.
    before_ = stored_rows();
  }
  // The rationale is left out of the initializer and so stays unset, which lets a test see that it
  // is stored as empty text.
  NewEntry thought(std::string context, std::string body) {
    return NewEntry{std::move(context), std::nullopt, EntryKind::Thought, std::move(body)};
  }
};

TEST_F(AddingThoughts, TheThoughtIsStoredAsTypedWithItsTraces) {
  NewEntry input{"c1", "top", EntryKind::Decision, "  go with SQLite  ", "one file"};
  auto added = add_entry(vault_, input);
  ASSERT_TRUE(added) << added.error().display();
  // The spaces at both ends must survive: blank text is refused, but accepted text is not trimmed.
  EXPECT_EQ(added->body, "  go with SQLite  ");
  EXPECT_EQ(added->rationale, "one file");
  EXPECT_EQ(added->kind, EntryKind::Decision);
  EXPECT_EQ(added->state, EntryState::Open);
  EXPECT_EQ(added->parent_id, "top");
  EXPECT_EQ(added->rev, 1);
  EXPECT_EQ(added->created_at, kNow);
  EXPECT_EQ(added->updated_at, kNow);
  EXPECT_FALSE(added->resolved_at);
  EXPECT_FALSE(added->in_progress || added->considered || added->moved_to);
  EXPECT_EQ(added->origin, user_actor());

  // The entry starts at revision 1, while the context, an existing row, is put at revision 3; the
  // context query below expects the same 3.
  EXPECT_EQ(trail(), "entry put 1, context put 3");
  // The revision data is compared as exact text, so the order of the JSON keys and the absence of
  // spaces between them count too.
  EXPECT_EQ(text("SELECT data || ' ' || rev || ' ' || created_at || ' ' || device_id FROM revisions "
                 "WHERE entity_id = '" + added->id + "'"),
            R"({"body":"  go with SQLite  ","kind":"decision","parent_id":"top","rationale":"one file",)"
            R"("state":"open"} 1 50000 dev)");
  EXPECT_EQ(text("SELECT last_active_at || ' ' || updated_at || ' ' || rev FROM contexts WHERE id = 'c1'"),
            "50000 50000 3");
  EXPECT_EQ(announced(), "entry created, context updated");
}

TEST_F(AddingThoughts, AnAssistantsThoughtLeavesTheContextsActivityAlone) {
  auto added = add_entry(assistant(), thought("c1", "from the assistant"));
  ASSERT_TRUE(added) << added.error().display();
  EXPECT_EQ(added->origin.kind, ActorKind::Assistant);
  EXPECT_EQ(added->origin.identity, "Quillmate");
  EXPECT_EQ(added->rationale, "");
  EXPECT_FALSE(added->parent_id);
  // The context row is still rewritten, its updated_at going to 50000, but last_active_at keeps
  // the 10 it had before the call.
  EXPECT_EQ(text("SELECT last_active_at || ' ' || updated_at FROM contexts WHERE id = 'c1'"), "10 50000");
  // Two log rows, one for the entry and one for the context, and both must name the assistant as
  // actor.
  EXPECT_EQ(text("SELECT group_concat(actor_kind || ':' || actor_identity) FROM change_log"),
            "assistant:Quillmate,assistant:Quillmate");
}

TEST_F(AddingThoughts, RefusalsWriteNothing) {
  struct Case {
    NewEntry input;
    ErrorKind kind;
    std::string text;
  };
  // Sets parent_id even for an empty string, so beneath("") asks for a parent with an empty id,
  // which is refused as not found and not taken as a top-level thought.
  auto beneath = [&](std::string parent) {
    NewEntry n = thought("c1", "child");
    n.parent_id = std::move(parent);
    return n;
  };
  // This input and the next each break two rules at once, so the error text tells which check came
  // first.
  NewEntry blank_in_archive = thought("c-old", " ");
  NewEntry archive_with_bad_parent = thought("c-old", "words");
  archive_with_bad_parent.parent_id = "nobody";
  // The first body is made only of white space, including a no-break space, and must be refused
  // just like the empty one.
  const Case cases[] = {
      {thought("c1", " \t\u00a0\n"), ErrorKind::Invalid, "an entry needs some text"},
      {thought("c1", ""), ErrorKind::Invalid, "an entry needs some text"},
      {thought("nowhere", "words"), ErrorKind::NotFound, "context nowhere"},
      {thought("c-gone", "words"), ErrorKind::NotFound, "context c-gone"},
      {thought("c-old", "words"), ErrorKind::Invalid, "this context is in the Archive. Restore it first"},
      {beneath(""), ErrorKind::NotFound, "the thought you are adding beneath no longer exists"},
      {beneath("nobody"), ErrorKind::NotFound, "the thought you are adding beneath no longer exists"},
      {beneath("binned"), ErrorKind::NotFound, "the thought you are adding beneath no longer exists"},
      {beneath("there"), ErrorKind::Invalid, "a thought can only be added beneath a thought in the same context"},
      {beneath("away"), ErrorKind::Invalid,
       "the thought you are adding beneath was moved to another context; restore it here first"},
      // The checks run in order: the body, the Archive, the parent.
      {blank_in_archive, ErrorKind::Invalid, "an entry needs some text"},
      {archive_with_bad_parent, ErrorKind::Invalid, "this context is in the Archive. Restore it first"},
  };
  for (const auto& c : cases) {
    auto refused = add_entry(vault_, c.input);
    ASSERT_FALSE(refused) << c.text;
    EXPECT_EQ(refused.error().kind(), c.kind) << c.text;
    EXPECT_EQ(refused.error().text(), c.text);
  }
  // Compared once after the whole loop, so a row left by any of the cases fails here; the activity
  // time and the batches are checked the same way.
  EXPECT_EQ(stored_rows(), before_);
  EXPECT_EQ(count("SELECT last_active_at FROM contexts WHERE id = 'c1'"), 10);
  EXPECT_TRUE(batches_.empty());
}

TEST_F(AddingThoughts, AClosingVaultTakesNoNewThought) {
  close_vault(*vault_.shared);
  auto refused = add_entry(vault_, thought("c1", "late"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), kClosingText);
  EXPECT_EQ(stored_rows(), before_);
}

}  // namespace
}  // namespace mor
